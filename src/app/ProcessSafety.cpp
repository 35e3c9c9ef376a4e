#include "app/ProcessSafety.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace glyphmint {

void KeepMemoryPrivate() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void KeepStandardStreamsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is fd itself.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

bool EnoughDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kMinDescriptors) return true;
  const std::string line = "glyphmint: too few open files allowed: the limit is " + std::to_string(limit.rlim_cur) +
                           ", the program needs " + std::to_string(kMinDescriptors) + " (ulimit -n)\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  return false;
}

bool ThreadsAvailable() {
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0) {
    ::pthread_join(thread, nullptr);
    return true;
  }
  rlimit limit{};
  const std::string allowed = ::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                  ? "the limit of processes is " + std::to_string(limit.rlim_cur) + " (ulimit -u)"
                                  : "no memory left";
  const std::string line = "glyphmint: no thread can be started: " + allowed + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  return false;
}

}  // namespace glyphmint
