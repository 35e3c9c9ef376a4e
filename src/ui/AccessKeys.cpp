#include "ui/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>
#include <QShortcutEvent>

namespace glyphmint {
namespace {

// What a click does to the focus, then the click itself.
void FocusAndClick(QAbstractButton* button) {
  if (button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
  button->click();
}

// Focuses and clicks a button when its access key is pressed, at once.
class ClickAtOnce final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !button->isEnabled()) return false;
    FocusAndClick(button);
    return true;
  }
};

}  // namespace

void ClickAtOnceOnAccessKey(QAbstractButton* button) {
  static ClickAtOnce* filter = new ClickAtOnce(qApp);
  button->installEventFilter(filter);
  // Alt+Shift with the letter acts as Alt with it, as access keys do on Windows; Qt matches
  // the key only without Shift. The shortcut, a child of the button, acts only while the
  // button is shown and enabled in the active window.
  const QKeySequence key = button->shortcut();
  if (key.isEmpty()) return;
  auto* shifted = new QShortcut(QKeySequence(key[0].toCombined() | Qt::SHIFT), button);
  QObject::connect(shifted, &QShortcut::activated, button, [button] { FocusAndClick(button); });
}

}  // namespace glyphmint
