#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/Switches.h"

namespace glyphmint::test {

// A switch without a window: the model itself.
class PlainSwitch final : public CharSwitch {
 public:
  explicit PlainSwitch(std::string tag = {}) : tag_(std::move(tag)) {}

  std::int16_t Value() const override { return value_; }
  void SetValue(std::int16_t value) override {
    if (value == value_) return;
    value_ = value;
    if (rule_) rule_();
  }
  const std::string& Tag() const override { return tag_; }
  void SetClickRule(ClickRule rule) override { rule_ = std::move(rule); }

  // A user's click: a checked switch becomes cleared, any other becomes checked.
  void Click() { SetValue(value_ == kChecked ? kCleared : kChecked); }

 private:
  std::int16_t value_ = kCleared;
  std::string tag_;
  ClickRule rule_;
};

// The 36 switches as plain objects, tagged and wired like the window's.
class PlainSwitches {
 public:
  PlainSwitches() {
    set_.chkU = &u_;
    set_.chkL = &l_;
    set_.chkN = &n_;
    set_.chkM = &m_;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      marks_[i] = std::make_unique<PlainSwitch>(std::string(1, kMarkTags[i]));
      set_.chkMD[i] = marks_[i].get();
    }
    WireClickRules(set_);
  }
  PlainSwitches(const PlainSwitches&) = delete;
  PlainSwitches& operator=(const PlainSwitches&) = delete;

  const SwitchSet& Set() const { return set_; }
  PlainSwitch& U() { return u_; }
  PlainSwitch& L() { return l_; }
  PlainSwitch& N() { return n_; }
  PlainSwitch& M() { return m_; }
  PlainSwitch& MD(int index) { return *marks_.at(static_cast<std::size_t>(index)); }

 private:
  PlainSwitch u_, l_, n_, m_;
  std::array<std::unique_ptr<PlainSwitch>, kMarkCount> marks_;
  SwitchSet set_;
};

}  // namespace glyphmint::test
