#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

class QAccessibleInterface;
class QMenu;

namespace glyphmint {

// The length box: typing lets only digits and backspace through. Enter and Esc are left to
// the window (they press Create and Exit); other control characters, which Ctrl with a
// letter produces, are discarded, so Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z do nothing here.
// Editing keys (Delete, Shift+Delete, Home, End, the arrows) work as in any text box.
// The box takes no input-method composition: digits need none, and with the input method
// off for the box the keys arrive as typed digits in every mode of it (a Japanese mode
// included), and Enter reaches the window. Text that an input method commits all the same
// is filtered as typed text, its full-width digits taken as the digits they are.
class LengthBox final : public QLineEdit {
  Q_OBJECT

 public:
  explicit LengthBox(QWidget* parent);

  // The box's editing menu, as its context menu shows it; the caller owns it.
  QMenu* EditingMenu();

  // The box as screen readers meet it (a spin box from 5 to 12), for the accessibility
  // factory; null for any other object.
  static QAccessibleInterface* Accessible(QObject* box);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  // The editing menu offers what works in the box, with the keys that work here beside it.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Only a run of digits may be dropped: any other text is not taken, so a drag that moves
  // it leaves it where it came from instead of losing it to the box's refusal.
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The result box: multi-line, at most kMaxChars characters however text arrives (typed,
// pasted, dropped or composed). Enter is left to the window, which presses Create;
// Ctrl+Enter inserts a line break. Tab moves the focus on.
class ResultBox final : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxChars = 99;
  explicit ResultBox(QWidget* parent);

  QString Text() const { return toPlainText(); }
  void SetText(const QString& text);

 signals:
  void gotFocus();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int Room() const;
  void InsertLimited(const QString& text);
  void EnforceLimit();

  QString accepted_;  // the last text within the limit
};

}  // namespace glyphmint
