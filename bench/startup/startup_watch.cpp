// Starts a program and waits for its first top-level window to be mapped on the X display.
// Prints the time from just before the start to the map, in milliseconds, and the program's
// resident memory (VmRSS, kB) a moment later; then ends the program.
//
//   startup_watch SETTLE_MS PROGRAM [ARGS...]
//   startup_watch SETTLE_MS --close PROGRAM [ARGS...]
//
// With --close the window is asked to close (WM_DELETE_WINDOW, as a window manager's close
// button does) a moment after the map, and the second figure is instead the time from that
// request to the program's exit, in milliseconds.
//
// The window is told from others by its _NET_WM_PID. Top-level windows are watched both on
// the root (no window manager: they are mapped there) and on themselves (a reparenting
// window manager maps them inside its frame).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool BelongsTo(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid) {
  auto cookie = xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return false;
  uint32_t value = 0;
  std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
  return static_cast<pid_t>(value) == pid;
}

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Asks the window to close the way a window manager does.
void RequestClose(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom(c, "WM_PROTOCOLS");
  message.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

// Milliseconds until the program has ended, or -1 when it is still running after 30 s.
double WaitForExit(pid_t pid, double since) {
  while (NowMs() - since < 30000) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return NowMs() - since;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool closeWindow = argc > 2 && std::strcmp(argv[2], "--close") == 0;
  char** const program = argv + (closeWindow ? 3 : 2);
  if (argc < (closeWindow ? 4 : 3)) {
    std::fprintf(stderr, "usage: %s SETTLE_MS [--close] PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const int settleMs = std::atoi(argv[1]);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
  const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
  xcb_flush(c);

  const double start = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  if (pid < 0) return 1;

  double mapped = -1;
  xcb_window_t window = XCB_WINDOW_NONE;
  const double giveUp = start + 30000;
  pollfd display{xcb_get_file_descriptor(c), POLLIN, 0};
  while (mapped < 0) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c),
                                                                      &std::free);
    if (!event) {
      if (xcb_connection_has_error(c)) break;
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        std::fprintf(stderr, "%s ended before showing a window\n", program[0]);
        return 1;
      }
      if (NowMs() > giveUp) break;
      poll(&display, 1, 100);
      continue;
    }
    const double now = NowMs();
    switch (event->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event.get());
        if (e->parent == root && !e->override_redirect) {
          const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
          xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &mask);
          xcb_flush(c);
        }
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
        if (!e->override_redirect && BelongsTo(c, e->window, pidAtom, pid)) {
          mapped = now;
          window = e->window;
        }
        break;
      }
      default:
        break;
    }
  }
  if (mapped < 0) {
    Stop(pid);
    std::fprintf(stderr, "no window of %s was mapped\n", program[0]);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  if (closeWindow) {
    RequestClose(c, window);
    const double exitMs = WaitForExit(pid, NowMs());
    xcb_disconnect(c);
    if (exitMs < 0) {
      Stop(pid);
      std::fprintf(stderr, "%s did not end after the close request\n", program[0]);
      return 1;
    }
    std::printf("%.2f %.2f\n", mapped - start, exitMs);
    return 0;
  }
  const long rss = RssKb(pid);
  Stop(pid);
  xcb_disconnect(c);
  std::printf("%.2f %ld\n", mapped - start, rss);
  return 0;
}
