#include "passwordfile/PasswordFileIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <QDeadlineTimer>
#include <QFile>

namespace glyphmint {

namespace {

int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// 0 once the descriptor takes data, EAGAIN when it has taken none within the wait.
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

// An exclusive flock(2) on the file (none for a descriptor below 0) for as long as the
// object lives. Other instances of the program hold it only for one write, so the wait is
// short; a file that some other program keeps locked is written without the lock once the
// wait is over.
class ExclusiveLock {
 public:
  ExclusiveLock(int fd, int waitMs) {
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
  ~ExclusiveLock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int fd_ = -1;
};

// write(2) that reports a FIFO whose reader has gone as EPIPE instead of letting SIGPIPE end
// the program: the signal is held back during the call and a pending one is taken away.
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

}  // namespace

bool CutOffOwnBytes(int fd, off_t ours) {
  // With O_APPEND the offset stands right behind the bytes just written.
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < ours || ::fstat(fd, &st) != 0 || st.st_size != end) return false;
  return ::ftruncate(fd, end - ours) == 0;
}

PosixPasswordFile::~PosixPasswordFile() { Abandon(); }

void PosixPasswordFile::RemoveIfUnused() {
  if (!created_ || written_) return;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd_, &opened) != 0 || opened.st_size != 0) return;
  if (::lstat(name_.constData(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return;
  ::unlink(name_.constData());
}

void PosixPasswordFile::Abandon() {
  if (fd_ < 0) return;
  RemoveIfUnused();
  ::close(fd_);
  fd_ = -1;
}

int PosixPasswordFile::Open(const QString& path) {
  // A file still open from a save whose close was skipped is let go first.
  Abandon();
  const QByteArray name = QFile::encodeName(path);
  // Without O_NONBLOCK a FIFO with no reader would keep the open waiting for one.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  bool created = false;
  int fd = OpenRetrying(name.constData(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    // Created apart from the plain open, so that the file is known to be this save's own.
    fd = OpenRetrying(name.constData(), kFlags | O_CREAT | O_EXCL, 0600);
    created = fd >= 0;
    // Made by someone else meanwhile, or a link to a missing file: taken as it comes.
    if (fd < 0 && errno == EEXIST) fd = OpenRetrying(name.constData(), kFlags | O_CREAT, 0600);
  }
  if (fd < 0) return errno;
  fd_ = fd;
  name_ = name;
  created_ = created;
  written_ = false;

  // The write itself may wait as usual; it is bounded below where the target is no
  // regular file.
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    Abandon();
    return error;
  }
  regular_ = S_ISREG(st.st_mode);
  return 0;
}

int PosixPasswordFile::Write(const QByteArray& line) {
  if (fd_ < 0) return EBADF;
  if (!regular_) {
    if (const int error = WaitUntilWritable(fd_, writeWaitMs_)) return error;
  }
  // Only a regular file is ever cut back, so only there is the lock needed.
  const ExclusiveLock lock(regular_ ? fd_ : -1, writeWaitMs_);
  const ssize_t written = WriteWithoutSigpipe(fd_, line);
  if (written == line.size()) {
    written_ = true;
    return 0;
  }
  if (written < 0) return errno;  // nothing of the line reached the file

  // A short write: the disk (or the file size limit) ran out partway, so it is reported as
  // a full disk, which lets the user free space and retry. A partial line that another
  // program's line already follows has to stay.
  if (written > 0 && !CutOffOwnBytes(fd_, written)) written_ = true;
  return ENOSPC;
}

int PosixPasswordFile::Close() {
  if (fd_ < 0) return 0;
  // A target that cannot be synced at all (a device, a pipe) reports EINVAL or EROFS;
  // that is not a failure. Any other failure keeps the file open, so a retry syncs again.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return errno;
  RemoveIfUnused();
  const int result = ::close(fd_);
  const int error = errno;
  fd_ = -1;  // the descriptor is gone even when close(2) reports a failure
  return result != 0 && error != EINTR ? error : 0;
}

}  // namespace glyphmint
