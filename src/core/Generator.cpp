#include "core/Generator.h"

#include <array>

#include "core/AppInfo.h"
#include "core/Messages.h"

namespace glyphmint {

void cmdCreate_Click(CreateHost& host, clsChars& chars) {
  const SwitchSet& sw = chars.Switches();

  if (!AnyClassChecked(sw)) {
    host.Messages().Show(msg::kNoCharsSelected, mb::kOk | mb::kIconNone, kAppTitle);
    host.LoadSettings();
    // Nothing saved either (a first run, or a section that names no character): fall back
    // to the default selection rather than draw from an empty one.
    if (!AnyClassChecked(sw)) chars.SetDefaultChars();
  }

  // Text that is not a whole number is treated like an empty box.
  std::optional<int> count = ReadWholeNumber(host.LengthText());
  if (!count) {
    host.SetLengthText(kDefaultLengthText);
    count = ReadWholeNumber(kDefaultLengthText);
  }

  const int kept = ClampLength(*count);
  if (kept != *count) {
    const char* const reason = kept == kMaxLength ? msg::kLengthTooLarge : msg::kLengthTooSmall;
    host.Messages().Show(reason + std::to_string(kept) + msg::kLengthSuffix, mb::kOk, kAppTitle);
    host.SetLengthText(std::to_string(kept));
    count = kept;
  }

  // The coverage flags and the class switches below are both indexed by class number.
  static_assert(kUpper == 0 && kLower == 1 && kDigit == 2 && kMark == 3,
                "the class numbers index the switches in the order U, L, N, M");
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
