#pragma once

#include <functional>

namespace glyphmint {

// What the end of the running instance must still do when Qt ends the process with exit()
// from inside the event loop, as it does once the X server has gone: no event loop returns,
// no window closes and nothing on main's stack is destroyed. One std::atexit handler runs the
// steps in the order they are listed here.
struct ExitSteps {
  // First the window's unload, which writes the settings: a next start that finds no running
  // instance then reads this one's settings, not the ones before them.
  std::function<void()> unloadWindow;
  // Then the instance's socket and lock (InstanceGuard::RemoveOwnFiles).
  std::function<void()> removeInstanceFiles;
};

// Holds the steps for the handler while it lives; its end (main's own return, after which
// the ordinary end has done all of it) leaves the handler nothing to do. Made once the main
// window has loaded, so that whatever the unload uses was made before the handler was
// registered and so is destroyed only after it has run.
class RunAtExit {
 public:
  explicit RunAtExit(ExitSteps steps);
  ~RunAtExit();
  RunAtExit(const RunAtExit&) = delete;
  RunAtExit& operator=(const RunAtExit&) = delete;

 private:
  ExitSteps steps_;
};

}  // namespace glyphmint
