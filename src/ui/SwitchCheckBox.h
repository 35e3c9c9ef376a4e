#pragma once

#include <QCheckBox>

#include "core/Switches.h"

namespace glyphmint {

// A check box that is one of the character switches. The switch value is the box's own
// state (0 cleared, 1 checked, 2 mixed); every change of it, by a click or by code, runs
// the switch's click rule at once. A user's click never produces the mixed state, and a click
// anywhere on the box's area toggles it, not only on its square and caption.
class SwitchCheckBox final : public QCheckBox, public CharSwitch {
  Q_OBJECT

 public:
  SwitchCheckBox(const QString& text, std::string tag, QWidget* parent);

  std::int16_t Value() const override { return value_; }
  void SetValue(std::int16_t value) override;
  const std::string& Tag() const override { return tag_; }
  void SetClickRule(ClickRule rule) override { rule_ = std::move(rule); }

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void nextCheckState() override;
  void checkStateSet() override;

 private:
  std::int16_t value_ = kCleared;
  std::string tag_;
  ClickRule rule_;
};

}  // namespace glyphmint
