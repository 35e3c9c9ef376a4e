#include "core/Generator.h"

#include <array>

#include "core/AppInfo.h"

namespace glyphmint {

std::optional<int> ReadLengthDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr int kTooLarge = 32768;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value < kTooLarge) value = value * 10 + (c - '0');
  }
  return value < kTooLarge ? value : kTooLarge;
}

void cmdCreate_Click(CreateHost& host, clsChars& chars) {
  const SwitchSet& sw = chars.Switches();

  if (!AnyClassChecked(sw)) {
    host.Messages().Show(kMsgNoCharsSelected, mb::kOk | mb::kIconNone, kAppTitle);
    host.LoadSettings();
    // Nothing saved either (a first run, or a section that names no character): fall back
    // to the default selection rather than draw from an empty one.
    if (!AnyClassChecked(sw)) chars.SetDefaultChars();
  }

  // Text that is not a run of digits is treated like an empty box.
  std::optional<int> count = ReadLengthDigits(host.LengthText());
  if (!count) {
    host.SetLengthText(kDefaultLengthText);
    count = ReadLengthDigits(kDefaultLengthText);
  }

  if (*count > kMaxLength) {
    host.Messages().Show(kMsgLengthTooLarge + std::to_string(kMaxLength) + kMsgLengthSuffix, mb::kOk, kAppTitle);
    count = kMaxLength;
    host.SetLengthText(std::to_string(kMaxLength));
  } else if (*count < kMinLength) {
    host.Messages().Show(kMsgLengthTooSmall + std::to_string(kMinLength) + kMsgLengthSuffix, mb::kOk, kAppTitle);
    count = kMinLength;
    host.SetLengthText(std::to_string(kMinLength));
  }

  std::string result;
  result.reserve(static_cast<std::size_t>(*count));
  for (;;) {
    result.clear();
    std::array<bool, 4> covered{};
    for (int i = 0; i < *count; ++i) {
      const std::int16_t code = chars.RandomCharCode();
      const clsCharProp& entry = chars.Item(code);
      covered[static_cast<std::size_t>(entry.cType)] = true;
      result += entry.Char();
    }
    const std::array<std::int16_t, 4> classes = {sw.chkU->Value(), sw.chkL->Value(), sw.chkN->Value(),
                                                 sw.chkM->Value()};
    bool satisfied = true;
    for (std::size_t c = 0; c < classes.size(); ++c) {
      if (classes[c] != kCleared && !covered[c]) satisfied = false;
    }
    if (satisfied) break;
  }

  host.SetResultText(result);
  host.SetPasswordUnsaved(true);
}

}  // namespace glyphmint
