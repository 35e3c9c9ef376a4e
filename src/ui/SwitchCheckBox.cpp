#include "ui/SwitchCheckBox.h"

#include <QHelpEvent>
#include <QSignalBlocker>
#include <QToolTip>

namespace glyphmint {

SwitchCheckBox::SwitchCheckBox(const QString& text, std::string tag, QWidget* parent)
    : QCheckBox(text, parent), tag_(std::move(tag)) {}

bool SwitchCheckBox::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip && !tip_.isEmpty()) {
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip_, this);
    return true;
  }
  return QCheckBox::event(e);
}

void SwitchCheckBox::SetValue(std::int16_t value) {
  if (value == value_) return;
  value_ = value;
  {
    // The box only shows the value; the rule below is the one reaction to the change.
    const QSignalBlocker block(this);
    setCheckState(value == kChecked ? Qt::Checked : value == kMixed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  if (rule_) rule_();
}

void SwitchCheckBox::nextCheckState() {
  // A click turns a checked box cleared and any other (cleared or mixed) checked.
  SetValue(value_ == kChecked ? kCleared : kChecked);
}

void SwitchCheckBox::checkStateSet() {
  QCheckBox::checkStateSet();
  // A change of the shown state that did not come through SetValue (setChecked by some
  // other caller) still goes through the model, so the rules never miss one.
  const std::int16_t shown = checkState() == Qt::Checked ? kChecked
                             : checkState() == Qt::PartiallyChecked ? kMixed
                                                                    : kCleared;
  if (shown != value_) SetValue(shown);
}

}  // namespace glyphmint
