#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/MessageBox.h"

namespace glyphmint::test {

// Records every message box and answers from a script; with the script used up it answers
// with the style's first button, as a user pressing Enter would.
class FakeMessageBox final : public MessageBoxService {
 public:
  struct Call {
    std::string text;
    int style;
    std::string title;
  };

  int Show(const std::string& text, int style, const std::string& title) override {
    calls.push_back({text, style, title});
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    switch (style & mb::kButtonMask) {
      case mb::kAbortRetryIgnore: return mb::kIdAbort;
      case mb::kRetryCancel: return mb::kIdRetry;
      default: return mb::kIdOk;
    }
  }

  std::vector<Call> calls;
  std::deque<int> answers;
};

}  // namespace glyphmint::test
