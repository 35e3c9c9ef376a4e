#include "files/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace glyphmint {

int FileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileCalls::Close(int fd) { return ::close(fd); }
ssize_t FileCalls::ReadAt(int fd, char* buffer, size_t size, off_t at) { return ::pread(fd, buffer, size, at); }
ssize_t FileCalls::Write(int fd, const char* bytes, size_t size) { return ::write(fd, bytes, size); }
ssize_t FileCalls::WriteAt(int fd, const char* bytes, size_t size, off_t at) { return ::pwrite(fd, bytes, size, at); }
int FileCalls::Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int FileCalls::Sync(int fd) { return ::fsync(fd); }
int FileCalls::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileCalls::Lock(int fd, int operation) { return ::flock(fd, operation); }

FileCalls& RealFileCalls() {
  static FileCalls real;
  return real;
}

int OpenRetrying(FileCalls& calls, const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = calls.Open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void PauseBeforeRetry() {
  const timespec pause{0, 2'000'000};
  ::nanosleep(&pause, nullptr);
}

int LockBefore(FileCalls& calls, int fd, const QDeadlineTimer& deadline) {
  for (;;) {
    if (calls.Lock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) return error;
    if (deadline.hasExpired()) return EWOULDBLOCK;
    PauseBeforeRetry();
  }
}

}  // namespace glyphmint
