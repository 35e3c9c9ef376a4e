#include "passwordfile/PipeSafeWrite.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <QDeadlineTimer>

namespace glyphmint {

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

ssize_t WriteWithoutSigpipe(FileCalls& calls, int fd, const QByteArray& bytes) {
  sigset_t pipeSignal;
  sigset_t old;
  ::sigemptyset(&pipeSignal);
  ::sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t written;
  do {
    written = calls.Write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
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

}  // namespace glyphmint
