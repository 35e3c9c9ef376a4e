#include "passwordfile/PasswordFileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

namespace glyphmint {

PosixPasswordFile::~PosixPasswordFile() { Discard(); }

void PosixPasswordFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int PosixPasswordFile::Open(const QString& path) {
  // A file still open from a save whose close was skipped is let go first.
  Discard();
  const QByteArray name = QFile::encodeName(path);
  int fd;
  do {
    fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  fd_ = fd;
  return 0;
}

int PosixPasswordFile::Write(const QByteArray& line) {
  if (fd_ < 0) return EBADF;
  ssize_t written;
  do {
    written = ::write(fd_, line.constData(), static_cast<size_t>(line.size()));
  } while (written < 0 && errno == EINTR);
  if (written == line.size()) return 0;
  if (written < 0) return errno;  // nothing of the line reached the file

  // A short write: the disk (or the file size limit) ran out partway, so it is reported as
  // a full disk, which lets the user free space and retry. With O_APPEND the
  // offset now stands right behind our bytes, so they start `written` bytes before it;
  // cutting there removes our partial line and nothing another program appended before it.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end >= written) {
    [[maybe_unused]] const int ignored = ::ftruncate(fd_, end - written);
  }
  return ENOSPC;
}

int PosixPasswordFile::Close() {
  if (fd_ < 0) return 0;
  // A target that cannot be synced at all (a device, a pipe) reports EINVAL or EROFS;
  // that is not a failure. Any other failure keeps the file open, so a retry syncs again.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return errno;
  const int result = ::close(fd_);
  const int error = errno;
  fd_ = -1;  // the descriptor is gone even when close(2) reports a failure
  return result != 0 && error != EINTR ? error : 0;
}

}  // namespace glyphmint
