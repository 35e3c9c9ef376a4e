#include "ui/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcutEvent>

namespace glyphmint {
namespace {

// Focuses and clicks a button when its access key is pressed, at once.
class ClickAtOnce final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !button->isEnabled()) return false;
    if (button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
  }
};

}  // namespace

void ClickAtOnceOnAccessKey(QAbstractButton* button) {
  static ClickAtOnce* filter = new ClickAtOnce(qApp);
  button->installEventFilter(filter);
}

}  // namespace glyphmint
