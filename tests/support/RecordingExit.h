#pragma once

#include "passwordfile/PasswordSave.h"

namespace glyphmint::test {

// Counts the requests to end the program and returns, so the test goes on.
class RecordingExit final : public ProgramExit {
 public:
  void EndNow() override { ++calls; }
  int calls = 0;
};

}  // namespace glyphmint::test
