#include "passwordfile/PasswordFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

#include "passwordfile/OwnLine.h"
#include "passwordfile/PipeSafeWrite.h"

namespace glyphmint {

PosixPasswordFile::~PosixPasswordFile() { Abandon(); }

void PosixPasswordFile::RemoveIfUnused() {
  if (!created_ || written_) return;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd_, &opened) != 0 || opened.st_size != 0) return;
  if (::lstat(name_.constData(), &named) != 0 || !SameFile(named, opened)) return;
  ::unlink(name_.constData());
}

void PosixPasswordFile::Abandon() {
  if (fd_ < 0 && unsynced_ && regular_) {
    // A failed close took the descriptor: the name leads to the file again, if it still does.
    struct stat st {};
    const int fd = OpenRetrying(calls_, name_.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && SameFile(st, lineFile_))
      fd_ = fd;
    else if (fd >= 0)
      calls_.Close(fd);
  }
  if (fd_ >= 0) {
    if (unsynced_) {
      const ExclusiveLock lock(calls_, regular_ ? fd_ : -1, writeWaitMs_);
      if (regular_ && CutOffOwnBytes(calls_, fd_, name_, lineStart_, line_)) calls_.Sync(fd_);
    }
    RemoveIfUnused();
    calls_.Close(fd_);
    fd_ = -1;
  }
  line_.clear();
  unsynced_ = false;
}

int PosixPasswordFile::OpenDescriptor(const QByteArray& name, bool* created, struct stat* st) {
  // Without O_NONBLOCK a FIFO with no reader would keep the open waiting for one.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  *created = false;
  int fd = OpenRetrying(calls_, name.constData(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    // Created apart from the plain open, so that the file is known to be this save's own.
    fd = OpenRetrying(calls_, name.constData(), kFlags | O_CREAT | O_EXCL, 0600);
    *created = fd >= 0;
    // Made by someone else meanwhile, or a link to a missing file: taken as it comes.
    if (fd < 0 && errno == EEXIST) fd = OpenRetrying(calls_, name.constData(), kFlags | O_CREAT, 0600);
  }
  if (fd < 0) return -1;
  // The write itself may wait as usual; it is bounded where the target is no regular file.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, st) != 0) {
    const int error = errno;
    if (*created) ::unlink(name.constData());
    calls_.Close(fd);
    errno = error;
    return -1;
  }
  regular_ = S_ISREG(st->st_mode);
  return fd;
}

int PosixPasswordFile::Open(const QString& path) {
  // A file still open from a save whose close was skipped is let go first.
  Abandon();
  const QByteArray name = QFile::encodeName(path);
  bool created = false;
  struct stat st {};
  const int fd = OpenDescriptor(name, &created, &st);
  if (fd < 0) return errno;
  fd_ = fd;
  name_ = name;
  created_ = created;
  written_ = false;
  lineFile_ = st;
  return 0;
}

int PosixPasswordFile::Write(const QByteArray& line) {
  if (fd_ < 0) return EBADF;
  if (!regular_) {
    if (const int error = WaitUntilWritable(fd_, writeWaitMs_)) return error;
  }
  // Only a regular file is ever cut back, so only there is the lock needed.
  const ExclusiveLock lock(calls_, regular_ ? fd_ : -1, writeWaitMs_);
  const ssize_t written = WriteWithoutSigpipe(calls_, fd_, line);
  // With O_APPEND the offset stands right behind the bytes just written.
  const off_t end = written > 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0;
  if (written == line.size()) {
    written_ = true;
    line_ = line;
    lineStart_ = end - written;
    unsynced_ = false;
    return 0;
  }
  if (written < 0) return errno;  // nothing of the line reached the file

  // A short write: the disk (or the file size limit) ran out partway, so it is reported as
  // a full disk, which lets the user free space and retry. A partial line that another
  // program's line already follows has to stay.
  if (written > 0 && !CutOffOwnBytes(calls_, fd_, name_, end - written, line.left(written))) written_ = true;
  return ENOSPC;
}

int PosixPasswordFile::Rewrite() {
  const ExclusiveLock lock(calls_, regular_ ? fd_ : -1, writeWaitMs_);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  if (regular_ && SameFile(st, lineFile_) && st.st_size >= lineStart_ &&
      HoldsOwnBytes(calls_, fd_, name_, lineStart_, line_)) {
    // pwrite(2) writes where it is told only without O_APPEND, which an append-only file
    // (chattr +a) refuses with EPERM; such a file gets the line at its end.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return errno;
    if (::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) {
      if (errno != EPERM) return errno;
      return AppendAgain(st);
    }
    ssize_t written;
    do {
      written = calls_.WriteAt(fd_, line_.constData(), static_cast<size_t>(line_.size()), lineStart_);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    ::fcntl(fd_, F_SETFL, flags);
    if (written == line_.size()) return 0;
    return written < 0 ? error : ENOSPC;  // the line's place is its own: nothing to cut
  }
  // Another file by now, one cut short before the line, or one whose line's place holds
  // another program's bytes: the line goes to its end.
  return AppendAgain(st);
}

int PosixPasswordFile::AppendAgain(const struct stat& st) {
  if (!regular_) {
    if (const int error = WaitUntilWritable(fd_, writeWaitMs_)) return error;
  }
  const ssize_t written = WriteWithoutSigpipe(calls_, fd_, line_);
  const off_t end = written > 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0;
  if (written == line_.size()) {
    lineStart_ = end - written;
    lineFile_ = st;
    return 0;
  }
  if (written < 0) return errno;
  if (regular_) CutOffOwnBytes(calls_, fd_, name_, end - written, line_.left(written));
  return ENOSPC;
}

int PosixPasswordFile::Close() {
  if (fd_ < 0 && !unsynced_) return 0;
  struct stat opened {};
  if (fd_ >= 0 && unsynced_ && ::fstat(fd_, &opened) == 0 && opened.st_nlink == 0) {
    // Removed while the user was asked: a line written to it again would be saved nowhere.
    calls_.Close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    // A failed close let go of the file: the name leads to it again, or to the file that
    // has taken its place, which then gets the line at its end.
    bool created = false;
    struct stat st {};
    const int fd = OpenDescriptor(name_, &created, &st);
    if (fd < 0) return errno;
    fd_ = fd;
  }
  if (unsynced_) {
    if (const int error = Rewrite()) return error;
  }
  // A target that cannot be synced at all (a device, a pipe) reports EINVAL or EROFS;
  // that is not a failure. For a regular file EROFS means that its file system went
  // read-only after an error (ext4 does so when its journal aborts), and the line did not
  // reach the disk. Any failure keeps the file open, and the line counts as unsynced, so a
  // retry writes it again.
  const int synced = calls_.Sync(fd_);
  if (synced != 0 && errno != EINVAL && (regular_ || errno != EROFS)) {
    const int error = errno;
    unsynced_ = !line_.isEmpty();
    return error;
  }
  RemoveIfUnused();
  const int result = calls_.Close(fd_);
  const int error = errno;
  fd_ = -1;  // the descriptor is gone even when close(2) reports a failure
  if (result != 0 && error != EINTR) {
    unsynced_ = !line_.isEmpty();
    return error;
  }
  line_.clear();
  unsynced_ = false;
  return 0;
}

}  // namespace glyphmint
