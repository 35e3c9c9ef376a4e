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

void PosixPasswordFile::Adopt(int fd, const struct stat& st, bool created) {
  if (reader_ >= 0) calls_.Close(reader_);
  reader_ = -1;
  if (fd_ >= 0 && fd_ != fd) calls_.Close(fd_);
  fd_ = fd;
  created_ = created;
  folderSynced_ = false;
  if (!regular_) return;
  // Read access to the same file, where its user may read it, to tell its bytes at the line's
  // place later. Checked to be this file: the name may lead elsewhere by now.
  const int reader = OpenRetrying(calls_, name_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat read {};
  if (reader >= 0 && ::fstat(reader, &read) == 0 && SameFile(read, st)) {
    reader_ = reader;
  } else if (reader >= 0) {
    calls_.Close(reader);
  }
}

bool PosixPasswordFile::NameLeadsToOpenFile() const {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd_, &opened) == 0 && ::stat(name_.constData(), &named) == 0 && SameFile(opened, named);
}

void PosixPasswordFile::RemoveIfUnused() {
  if (!created_) return;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd_, &opened) != 0 || opened.st_size != 0) return;
  if (::lstat(name_.constData(), &named) != 0 || !SameFile(named, opened)) return;
  ::unlink(name_.constData());
  created_ = false;
}

int PosixPasswordFile::SyncFolder() {
  const qsizetype slash = name_.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name_.first(slash);
  const int fd = OpenRetrying(calls_, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that its user may not read (a drop folder) cannot be synced by that user at all.
  if (fd < 0) return errno == EACCES || errno == EPERM ? 0 : errno;
  const int synced = calls_.Sync(fd);
  const int error = errno;
  calls_.Close(fd);
  return synced == 0 || error == EINVAL ? 0 : error;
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
    struct stat st {};
    if (unsynced_ && regular_ && ::fstat(fd_, &st) == 0 && SameFile(st, lineFile_)) {
      const ExclusiveLock lock(calls_, fd_, writeWaitMs_);
      if (CutOffOwnBytes(calls_, fd_, reader_, lineStart_, line_)) calls_.Sync(fd_);
    }
    RemoveIfUnused();
    calls_.Close(fd_);
    fd_ = -1;
  }
  if (reader_ >= 0) calls_.Close(reader_);
  reader_ = -1;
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

int PosixPasswordFile::Reopen() {
  bool created = false;
  struct stat st {};
  const int fd = OpenDescriptor(name_, &created, &st);
  if (fd < 0) return errno;
  Adopt(fd, st, created);
  return 0;
}

int PosixPasswordFile::Open(const QString& path) {
  // A file still open from a save whose close was skipped is let go first.
  Abandon();
  name_ = QFile::encodeName(path);
  bool created = false;
  struct stat st {};
  const int fd = OpenDescriptor(name_, &created, &st);
  if (fd < 0) return errno;
  Adopt(fd, st, created);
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
    line_ = line;
    lineStart_ = end - written;
    unsynced_ = false;
    return 0;
  }
  if (written < 0) return errno;  // nothing of the line reached the file

  // A short write: the disk (or the file size limit) ran out partway, so it is reported as
  // a full disk, which lets the user free space and retry. A partial line that cannot be
  // told to be ours, or that another program's line already follows, has to stay.
  CutOffOwnBytes(calls_, fd_, reader_, end - written, line.left(written));
  return ENOSPC;
}

int PosixPasswordFile::Rewrite() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  const bool ours = regular_ && SameFile(st, lineFile_) && st.st_size >= lineStart_ + line_.size() &&
                    HoldsOwnBytes(calls_, reader_, lineStart_, line_);
  if (ours) {
    const ExclusiveLock lock(calls_, fd_, writeWaitMs_);
    // pwrite(2) writes where it is told only without O_APPEND, which an append-only file
    // (chattr +a) refuses with EPERM; such a file gets the line at its end.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return errno;
    if (::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) {
      if (errno != EPERM) return errno;
      return AppendAgain();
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
  // What stands at the line's place cannot be told to be ours (another program's bytes, the
  // zeros a disk or a program left there, a file this user may not read): it stays, and the
  // line goes to the end of the file that the name leads to now.
  if (!NameLeadsToOpenFile()) {
    if (const int error = Reopen()) return error;
  }
  const ExclusiveLock lock(calls_, regular_ ? fd_ : -1, writeWaitMs_);
  return AppendAgain();
}

int PosixPasswordFile::AppendAgain() {
  if (!regular_) {
    if (const int error = WaitUntilWritable(fd_, writeWaitMs_)) return error;
  }
  const ssize_t written = WriteWithoutSigpipe(calls_, fd_, line_);
  const off_t end = written > 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0;
  if (written == line_.size()) {
    lineStart_ = end - written;
    if (::fstat(fd_, &lineFile_) != 0) return errno;
    return 0;
  }
  if (written < 0) return errno;
  if (regular_) CutOffOwnBytes(calls_, fd_, reader_, end - written, line_.left(written));
  return ENOSPC;
}

int PosixPasswordFile::Close() {
  if (fd_ < 0 && !unsynced_) return 0;
  if (fd_ < 0) {
    // A failed close let go of the file: the name leads to it again, or to the file that
    // has taken its place, which then gets the line at its end.
    if (const int error = Reopen()) return error;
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
  // A file that this save made has its name on the disk only once its folder is synced too.
  if (created_ && regular_ && !folderSynced_) {
    if (const int error = SyncFolder()) {
      unsynced_ = !line_.isEmpty();
      return error;
    }
    folderSynced_ = true;
  }
  const int result = calls_.Close(fd_);
  const int error = errno;
  fd_ = -1;  // the descriptor is gone even when close(2) reports a failure
  if (result != 0 && error != EINTR) {
    unsynced_ = !line_.isEmpty();
    return error;
  }
  if (reader_ >= 0) calls_.Close(reader_);
  reader_ = -1;
  line_.clear();
  unsynced_ = false;
  return 0;
}

}  // namespace glyphmint
