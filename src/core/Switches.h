#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glyphmint {

inline constexpr std::int16_t kCleared = 0;
inline constexpr std::int16_t kChecked = 1;
inline constexpr std::int16_t kMixed = 2;

// One of the 36 check boxes that enable characters, as the character table sees it.
// Whenever the value changes, by the user or by code, the click rule runs at once and to
// the end before the change returns; setting the value it already has runs nothing.
class CharSwitch {
 public:
  using ClickRule = std::function<void()>;

  virtual ~CharSwitch() = default;
  virtual std::int16_t Value() const = 0;
  virtual void SetValue(std::int16_t value) = 0;
  virtual const std::string& Tag() const = 0;
  virtual void SetClickRule(ClickRule rule) = 0;
};

inline constexpr int kMarkCount = 32;

// The marks in ascending code order; mark switch i carries kMarkTags[i] as its tag.
inline constexpr std::array<char, kMarkCount> kMarkTags = {
    '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', ':',
    ';', '<', '=', '>', '?', '@', '[', '\\', ']', '^', '_', '`', '{', '|', '}', '~'};

// The window's switches: the class switches and the 32 mark switches (not owned).
struct SwitchSet {
  CharSwitch* chkU = nullptr;
  CharSwitch* chkL = nullptr;
  CharSwitch* chkN = nullptr;
  CharSwitch* chkM = nullptr;
  std::array<CharSwitch*, kMarkCount> chkMD{};
};

// Master rule: sets every mark switch to the master's value when that is 0 or 1.
void chkM_Click(const SwitchSet& switches);
// Mark rule: sets the master to 0, 1 or 2 from the number of checked mark switches.
void chkMD_Click(const SwitchSet& switches, int index);
// Gives the master its rule and every mark switch its rule.
void WireClickRules(const SwitchSet& switches);
// True when any of the four class switches is not cleared (a mixed master counts).
bool AnyClassChecked(const SwitchSet& switches);

// A switch without a window: the model itself.
class PlainSwitch final : public CharSwitch {
 public:
  explicit PlainSwitch(std::string tag = {}) : tag_(std::move(tag)) {}

  std::int16_t Value() const override { return value_; }
  void SetValue(std::int16_t value) override;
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
  PlainSwitches();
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

}  // namespace glyphmint
