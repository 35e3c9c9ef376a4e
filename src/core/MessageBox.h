#pragma once

#include <string>

namespace glyphmint {

// Style of a message box: the sum of one button set and one icon.
namespace mb {
inline constexpr int kOk = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kRetryCancel = 5;
inline constexpr int kButtonMask = 0x0F;

inline constexpr int kIconNone = 0;
inline constexpr int kIconError = 16;
inline constexpr int kIconWarning = 48;
inline constexpr int kIconMask = 0xF0;

// The button pressed.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
}  // namespace mb

// A modal message box: shows the text (CR LF starts a new line) with the buttons and icon
// of the style, the first button being the default, and returns the button pressed.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual int Show(const std::string& text, int style, const std::string& title) = 0;
};

}  // namespace glyphmint
