#pragma once

#include <string>

#include "core/Chars.h"
#include "core/LengthRule.h"
#include "core/MessageBox.h"

namespace glyphmint {

inline constexpr const char* kMsgNoCharsSelected =
    "使用する文字が指定されていません。以前の設定で生成します。";
inline constexpr const char* kMsgLengthTooLarge = "文字数の指定が大きすぎます。";
inline constexpr const char* kMsgLengthTooSmall = "文字数の指定が小さすぎます。";
inline constexpr const char* kMsgLengthSuffix = "文字で生成します";

// What a create request needs of the window.
class CreateHost {
 public:
  virtual ~CreateHost() = default;
  virtual std::string LengthText() const = 0;
  virtual void SetLengthText(const std::string& text) = 0;
  virtual void SetResultText(const std::string& text) = 0;
  virtual void SetPasswordUnsaved(bool unsaved) = 0;
  // Applies the saved settings to the window again.
  virtual void LoadSettings() = 0;
  virtual MessageBoxService& Messages() = 0;
};

// The create request: makes a password of the requested length from the enabled characters,
// holding at least one character of every enabled class, and shows it.
void cmdCreate_Click(CreateHost& host, clsChars& chars);

}  // namespace glyphmint
