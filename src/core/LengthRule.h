#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glyphmint {

// The password length: its bounds, the text an empty length box gets, and how a length text
// is read and kept within the bounds. The create request, the length box, its spin control and
// the settings all follow these.
inline constexpr int kMinLength = 5;
inline constexpr int kMaxLength = 12;
inline constexpr const char* kDefaultLengthText = "8";

// Reads a whole number: an optional "+" or "-", then one or more digits of the base (10, or
// 16 with 0-9, A-F and a-f), and nothing else, not even blanks. A number beyond the 16-bit
// range gives -32769 or 32768, so that it still counts as below or above every bound.
// Anything else gives nothing.
std::optional<int> ReadWholeNumber(std::string_view text, int base = 10);

// True for a non-empty run of the ASCII digits 0-9 alone.
bool IsDigitRun(std::string_view text);

// The count kept within kMinLength to kMaxLength.
int ClampLength(int count);

// The length box's change rule: what the box shows once its text became `text`, `previous`
// being what it showed before. An empty text stays empty; a text that is not a run of digits
// (which only pasting brings) is refused and `previous` comes back; a number outside the
// bounds becomes the nearer bound; any other text stays exactly as it is ("07" stays "07").
std::string LengthBoxText(std::string_view text, std::string_view previous);

}  // namespace glyphmint
