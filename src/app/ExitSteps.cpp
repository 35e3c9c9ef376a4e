#include "app/ExitSteps.h"

#include <cstdlib>
#include <utility>

namespace glyphmint {

namespace {

// The steps of the RunAtExit that lives (it lives on main's stack, which exit() leaves as it is).
ExitSteps* g_steps = nullptr;

void RunSteps() {
  if (g_steps == nullptr) return;
  if (g_steps->unloadWindow) g_steps->unloadWindow();
  if (g_steps->removeInstanceFiles) g_steps->removeInstanceFiles();
}

}  // namespace

RunAtExit::RunAtExit(ExitSteps steps) : steps_(std::move(steps)) {
  static const bool registered [[maybe_unused]] = std::atexit(&RunSteps) == 0;
  g_steps = &steps_;
}

RunAtExit::~RunAtExit() {
  if (g_steps == &steps_) g_steps = nullptr;
}

}  // namespace glyphmint
