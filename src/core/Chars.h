#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Random.h"
#include "core/Switches.h"

namespace glyphmint {

inline constexpr std::int16_t kFirstCode = 33;
inline constexpr std::int16_t kLastCode = 126;
inline constexpr int kCodeCount = kLastCode - kFirstCode + 1;  // 94

// Character classes.
inline constexpr std::int32_t kUpper = 0;
inline constexpr std::int32_t kLower = 1;
inline constexpr std::int32_t kDigit = 2;
inline constexpr std::int32_t kMark = 3;

// One printable character, its class and the switch that enables it.
class clsCharProp {
 public:
  CharSwitch* chkBox = nullptr;  // not owned
  std::int32_t cType = 0;

  std::string Char() const { return std::string(1, static_cast<char>(code_)); }
  bool isValid() const { return chkBox->Value() == kChecked; }
  // Stores the code, classifies it and binds the entry to its enabling switch.
  void SetCharCode(std::int16_t code, const SwitchSet& switches);

 private:
  std::int16_t code_ = 0;
};

// The 94 printable characters, keyed by code, each bound to its switch.
class clsChars {
 public:
  clsChars(const SwitchSet& switches, RandomSource& random);
  clsChars(const clsChars&) = delete;
  clsChars& operator=(const clsChars&) = delete;

  // Upper, lower and digits on; of the marks exactly # % & - = _ on.
  void SetDefaultChars();
  // The entry for a code from 33 to 126; std::out_of_range for any other.
  const clsCharProp& Item(std::int16_t code) const;
  // A code drawn uniformly among the characters enabled at this moment. Throws
  // std::logic_error when nothing at all is enabled, instead of drawing forever.
  std::int16_t RandomCharCode();

  const SwitchSet& Switches() const { return switches_; }

 private:
  bool AnyEnabled() const;

  SwitchSet switches_;
  RandomSource& random_;
  std::array<clsCharProp, kCodeCount> entries_{};
};

}  // namespace glyphmint
