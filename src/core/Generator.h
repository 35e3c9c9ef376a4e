#pragma once

#include <string>

#include "core/Chars.h"
#include "core/LengthRule.h"
#include "core/MessageBox.h"

namespace glyphmint {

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
