#include "passwordfile/OwnLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include <QDeadlineTimer>

namespace glyphmint {

ExclusiveLock::ExclusiveLock(FileCalls& calls, int fd, int waitMs) : calls_(calls) {
  if (fd >= 0 && LockBefore(calls_, fd, QDeadlineTimer(waitMs)) == 0) fd_ = fd;
}

ExclusiveLock::~ExclusiveLock() {
  if (fd_ >= 0) calls_.Lock(fd_, LOCK_UN);
}

bool HoldsOwnBytes(FileCalls& calls, int fd, const QByteArray& name, off_t start, const QByteArray& bytes) {
  struct stat opened {};
  struct stat named {};
  const int reader = OpenRetrying(calls, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (reader < 0) return true;
  if (::fstat(fd, &opened) != 0 || ::fstat(reader, &named) != 0 || !SameFile(opened, named)) {
    calls.Close(reader);
    return true;
  }
  QByteArray found(bytes.size(), '\0');
  ssize_t got;
  do {
    got = calls.ReadAt(reader, found.data(), static_cast<size_t>(found.size()), start);
  } while (got < 0 && errno == EINTR);
  calls.Close(reader);
  for (qsizetype i = 0; i < got; ++i) {
    if (found[i] != bytes[i] && found[i] != '\0') return false;
  }
  return true;
}

bool CutOffOwnBytes(FileCalls& calls, int fd, const QByteArray& name, off_t start, const QByteArray& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size != start + bytes.size()) return false;
  return HoldsOwnBytes(calls, fd, name, start, bytes) && calls.Truncate(fd, start) == 0;
}

}  // namespace glyphmint
