#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace glyphmint {

// What CUpDown32::Create is given, named as the platform's up-down control names it.
struct UpDownParams {
  QWidget* hwndParent = nullptr;  // the window that holds the control
  QLineEdit* hwndBuddy = nullptr;  // the text box it steps, or none
  int nMin = 0;  // lowest position
  int nMax = 0;  // highest position
  int nPos = 0;  // first position
  short iLR = 0;  // 0: at the buddy's right edge; else at its left edge
  short iVH = 0;  // 0: up and down arrows; else left and right arrows
  bool bHex = false;  // positions shown in hexadecimal
  bool bThousands = false;  // thousands grouped in the shown number
  bool bWrap = false;  // wrapping from one end of the range to the other
  int Left = 0, Top = 0, Width = 0, Height = 0;  // the first rectangle
};

// An up-down (spin) control bound to a text box, its buddy. It sits at the buddy's right
// (or left) edge, as tall as the buddy, which gives up the control's width. Each step starts
// from the number the buddy shows, stays within the range unless wrapping is asked for and
// writes the new value back as plain digits. The keyboard's arrow keys do nothing to it.
class CUpDown32 {
 public:
  CUpDown32() = default;
  CUpDown32(const CUpDown32&) = delete;
  CUpDown32& operator=(const CUpDown32&) = delete;
  ~CUpDown32() { Destroy(); }

  // Makes the control; true when it was made. The first rectangle is replaced at once by the
  // alignment to the buddy, which keeps only its width.
  bool Create(const UpDownParams& params);
  void Destroy();

  // The control while it exists (named as the platform's handle of it), else null.
  QWidget* hwnd() const { return control_; }

 private:
  QPointer<QWidget> control_;
};

// The control itself, made by CUpDown32::Create.
class UpDownControl final : public QWidget {
  Q_OBJECT

 public:
  UpDownControl(QWidget* parent, QLineEdit* buddy, int min, int max, int pos, bool horizontal, bool hex,
                bool thousands, bool wrap);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  int Position() const { return pos_; }

 private:
  void Step(int delta);
  void WritePosition();

  QLineEdit* buddy_;
  int min_, max_, pos_;
  bool hex_, thousands_, wrap_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace glyphmint
