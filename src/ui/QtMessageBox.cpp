#include "ui/QtMessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <vector>

#include "ui/AccessKeys.h"
#include "ui/FixedSizeWindow.h"
#include "ui/WindowLook.h"

namespace glyphmint {
namespace {

// Esc and the title bar's close button answer with the box's Cancel (or its only button);
// a box without either, such as Abort/Retry/Ignore, can only be answered by a button.
class Box final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool dismissable = true;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && !dismissable) {
      event->accept();
      return;
    }
    // A button's key without Alt answers at once, as its access key does. Qt's own answer
    // comes 100 ms later, and Enter typed in that time would press the default button.
    if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
      for (QAbstractButton* b : buttons()) {
        if (!b->shortcut().isEmpty() && b->shortcut()[0].key() == event->key()) {
          b->click();
          return;
        }
      }
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!dismissable) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
};

struct ButtonSpec {
  const char* text;
  int result;
};

// The buttons in the words and with the access keys that Japanese desktops give them; no
// button carries an icon, whatever the desktop's style puts on its own standard buttons.
constexpr ButtonSpec kOk{"OK(&O)", mb::kIdOk};
constexpr ButtonSpec kCancel{"キャンセル(&C)", mb::kIdCancel};
constexpr ButtonSpec kAbort{"中止(&A)", mb::kIdAbort};
constexpr ButtonSpec kRetry{"再試行(&R)", mb::kIdRetry};
constexpr ButtonSpec kIgnore{"無視(&I)", mb::kIdIgnore};

std::vector<ButtonSpec> ButtonsFor(int style) {
  switch (style & mb::kButtonMask) {
    case mb::kOkCancel: return {kOk, kCancel};
    case mb::kAbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case mb::kRetryCancel: return {kRetry, kCancel};
    default: return {kOk};
  }
}

QMessageBox::Icon IconFor(int style) {
  switch (style & mb::kIconMask) {
    case mb::kIconError: return QMessageBox::Critical;
    case mb::kIconWarning: return QMessageBox::Warning;
    default: return QMessageBox::NoIcon;
  }
}

// The text with a break of no width between the characters of every run that has no place to
// break a line in longer than a line could be: a path whose folder names run to 255 bytes
// without a space. The box wraps its text at word boundaries only, and such a run was cut off
// at the box's edge, the box as wide as the screen or wider; Windows' boxes break it anywhere.
QString BreakableAnywhere(const QString& text) {
  constexpr qsizetype kLongestRun = 40;
  QString out;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qsizetype from = 0;
  while (from < text.size()) {
    breaks.setPosition(from);
    qsizetype to = breaks.toNextBoundary();
    if (to < 0) to = text.size();
    const QString run = text.mid(from, to - from);
    if (run.size() <= kLongestRun) {
      out += run;
    } else {
      // Between characters as the reader sees them: a letter and its separate accent (as names
      // written on macOS have them) stay together.
      QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
      qsizetype at = 0;
      for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        if (at > 0) out += QChar(0x200B);
        out += run.mid(at, next - at);
        at = next;
      }
    }
    from = to;
  }
  return out;
}

}  // namespace

int QtMessageBox::Show(const std::string& text, int style, const std::string& title) {
  // CR LF and a lone LF both start a new line.
  QString body = QString::fromStdString(text);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  body = BreakableAnywhere(body);

  // Over the modal dialog that asked, where one shows (the save dialog's refusals), else over
  // the owner.
  QWidget* parent = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : owner_.data();
  Box box(IconFor(style), QString::fromStdString(title), body, QMessageBox::NoButton, parent);
  new FixedSizeWindow(box);  // a message box takes a fixed size when it shows
  box.setTextFormat(Qt::PlainText);
  const std::vector<ButtonSpec> specs = ButtonsFor(style);
  std::vector<QPushButton*> buttons;
  QPushButton* escape = nullptr;
  for (const ButtonSpec& entry : specs) {
    // In one role with all the others, the box keeps the buttons in this order (its layout
    // sorts them by role).
    QPushButton* b = box.addButton(QString::fromUtf8(entry.text), QMessageBox::AcceptRole);
    ClickAtOnceOnAccessKey(b);
    buttons.push_back(b);
    if (entry.result == mb::kIdCancel || specs.size() == 1) escape = b;
  }
  ApplyWindowLook(&box);
  box.setDefaultButton(buttons.front());
  if (escape != nullptr) {
    box.setEscapeButton(escape);
  } else {
    box.dismissable = false;
  }
  box.exec();

  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (clicked == buttons[i]) return specs[i].result;
  }
  // Closed without a button: the Esc answer. A box that Esc cannot close (Abort/Retry/Ignore)
  // ends so only when the application is quitting; its last button lets that go on.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == escape) return specs[i].result;
  }
  return specs.back().result;
}

}  // namespace glyphmint
