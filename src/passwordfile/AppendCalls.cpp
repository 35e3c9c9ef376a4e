#include "passwordfile/AppendCalls.h"

#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <QDeadlineTimer>

namespace glyphmint {

int OpenRetrying(const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int WaitUntilWritable(int fd, int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  pollfd target{fd, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&target, 1, static_cast<int>(deadline.remainingTime()));
    if (ready > 0) return 0;  // writable, or an error that the write itself then reports
    if (ready == 0) return EAGAIN;
    if (errno != EINTR) return errno;
  }
}

ExclusiveLock::ExclusiveLock(int fd, int waitMs) {
  if (fd < 0) return;
  const QDeadlineTimer deadline(waitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) return;
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

ExclusiveLock::~ExclusiveLock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

ssize_t WriteWithoutSigpipe(int fd, const QByteArray& bytes) {
  sigset_t pipeSignal;
  sigset_t old;
  ::sigemptyset(&pipeSignal);
  ::sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t written;
  do {
    written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !::sigismember(&old, SIGPIPE)) {
    const timespec none{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return written;
}

bool HoldsOwnBytes(int fd, const QByteArray& name, off_t start, const QByteArray& bytes) {
  struct stat opened {};
  struct stat named {};
  const int reader = OpenRetrying(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (reader < 0) return true;
  if (::fstat(fd, &opened) != 0 || ::fstat(reader, &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    ::close(reader);
    return true;
  }
  QByteArray found(bytes.size(), '\0');
  ssize_t got;
  do {
    got = ::pread(reader, found.data(), static_cast<size_t>(found.size()), start);
  } while (got < 0 && errno == EINTR);
  ::close(reader);
  for (qsizetype i = 0; i < got; ++i) {
    if (found[i] != bytes[i] && found[i] != '\0') return false;
  }
  return true;
}

bool CutOffOwnBytes(int fd, const QByteArray& name, off_t start, const QByteArray& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size != start + bytes.size()) return false;
  return HoldsOwnBytes(fd, name, start, bytes) && ::ftruncate(fd, start) == 0;
}

}  // namespace glyphmint
