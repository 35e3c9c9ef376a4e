#include "core/Chars.h"

#include <stdexcept>

namespace glyphmint {

void clsCharProp::SetCharCode(std::int16_t code, const SwitchSet& switches) {
  code_ = code;
  if (code >= 'A' && code <= 'Z') {
    cType = kUpper;
    chkBox = switches.chkU;
  } else if (code >= 'a' && code <= 'z') {
    cType = kLower;
    chkBox = switches.chkL;
  } else if (code >= '0' && code <= '9') {
    cType = kDigit;
    chkBox = switches.chkN;
  } else {
    cType = kMark;
    for (CharSwitch* mark : switches.chkMD) {
      const std::string& tag = mark->Tag();
      if (!tag.empty() && static_cast<unsigned char>(tag[0]) == code) {
        chkBox = mark;
        break;
      }
    }
  }
}

clsChars::clsChars(const SwitchSet& switches, RandomSource& random) : switches_(switches), random_(random) {
  for (std::int16_t code = kFirstCode; code <= kLastCode; ++code) {
    entries_[static_cast<std::size_t>(code - kFirstCode)].SetCharCode(code, switches_);
  }
  for (const clsCharProp& entry : entries_) {
    if (entry.chkBox == nullptr) throw std::logic_error("a mark has no mark switch");
  }
}

void clsChars::SetDefaultChars() {
  switches_.chkU->SetValue(kChecked);
  switches_.chkL->SetValue(kChecked);
  switches_.chkN->SetValue(kChecked);
  switches_.chkM->SetValue(kCleared);
  for (char mark : {'#', '%', '&', '-', '=', '_'}) {
    Item(static_cast<std::int16_t>(mark)).chkBox->SetValue(kChecked);
  }
}

const clsCharProp& clsChars::Item(std::int16_t code) const {
  if (code < kFirstCode || code > kLastCode) throw std::out_of_range("clsChars::Item: code outside 33-126");
  return entries_[static_cast<std::size_t>(code - kFirstCode)];
}

std::int16_t clsChars::RandomCharCode() {
  // A draw of a single enabled character takes 94 tries on average; long runs of misses
  // are checked against an empty selection now and then rather than on every try.
  constexpr unsigned kMissesBeforeCheck = 4096;
  for (unsigned misses = 0;; ++misses) {
    const auto code = static_cast<std::int16_t>(kFirstCode + static_cast<int>(random_.UniformBelow(kCodeCount)));
    if (Item(code).isValid()) return code;
    if (misses == kMissesBeforeCheck) {
      if (!AnyEnabled()) throw std::logic_error("RandomCharCode: no character is enabled");
      misses = 0;
    }
  }
}

bool clsChars::AnyEnabled() const {
  for (const clsCharProp& entry : entries_) {
    if (entry.isValid()) return true;
  }
  return false;
}

}  // namespace glyphmint
