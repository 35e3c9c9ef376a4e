#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

}  // namespace glyphmint
