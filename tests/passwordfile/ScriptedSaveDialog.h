#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QString>

#include "passwordfile/CommonDialog.h"

namespace glyphmint::test {

// Records every request and answers from a script: a path confirms it, nothing cancels, and
// kThrow makes the dialog fail with an exception. A used-up script cancels.
class ScriptedSaveDialog final : public SaveFileDialog {
 public:
  static inline const QString kThrow = QStringLiteral("<throw>");

  std::optional<QString> Ask(const SaveFileRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    const std::optional<QString> answer = answers.front();
    answers.pop_front();
    if (answer == kThrow) throw std::runtime_error("dialog failed");
    return answer;
  }

  std::vector<SaveFileRequest> requests;
  std::deque<std::optional<QString>> answers;
};

}  // namespace glyphmint::test
