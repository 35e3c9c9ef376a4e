#include "passwordfile/OwnLine.h"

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

bool HoldsOwnBytes(FileCalls& calls, int reader, off_t start, const QByteArray& bytes) {
  if (reader < 0) return false;
  QByteArray found(bytes.size(), '\0');
  ssize_t got;
  do {
    got = calls.ReadAt(reader, found.data(), static_cast<size_t>(found.size()), start);
  } while (got < 0 && errno == EINTR);
  return got == bytes.size() && found == bytes;
}

bool CutOffOwnBytes(FileCalls& calls, int fd, int reader, off_t start, const QByteArray& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size != start + bytes.size()) return false;
  return HoldsOwnBytes(calls, reader, start, bytes) && calls.Truncate(fd, start) == 0;
}

}  // namespace glyphmint
