#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace glyphmint {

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

  // Makes the control; true when it was made. Left, Top, Width and Height are the first
  // rectangle, which the alignment to the buddy replaces at once (Width is kept).
  bool Create(QWidget* hwndParent, QLineEdit* hwndBuddy, int nMin, int nMax, int nPos, short iLR, short iVH,
              bool bHex, bool bThousands, bool bWrap, int Left, int Top, int Width, int Height);
  void Destroy();

  QWidget* hwnd() const { return hwnd_; }

 private:
  QPointer<QWidget> hwnd_;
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
