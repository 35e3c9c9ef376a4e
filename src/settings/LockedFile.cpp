#include "settings/LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <QDeadlineTimer>
#include <QFile>


namespace glyphmint {
namespace {

// The path with its symbolic links followed, each of them the effective user's; nothing when
// one is someone else's, or the links go round.
std::optional<QByteArray> Resolve(QByteArray path) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (st.st_uid != ::geteuid()) return std::nullopt;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
    if (size <= 0 || size >= target.size()) return std::nullopt;
    target.truncate(size);
    if (!target.startsWith('/')) target.prepend(path.first(path.lastIndexOf('/') + 1));
    path = target;
  }
  return std::nullopt;
}

constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;

// The bytes of the open file, which st describes; nothing when it is not a regular file of
// at most the limit, or cannot be read. Read up to its end, which may lie past st's size.
std::optional<QByteArray> ReadAll(FileCalls& calls, int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxIniFileBytes) return std::nullopt;
  QByteArray bytes(static_cast<qsizetype>(st.st_size) + 1, '\0');
  qsizetype size = 0;
  for (;;) {
    if (size == bytes.size()) {
      if (size > kMaxIniFileBytes) return std::nullopt;
      bytes.resize(qMin<qsizetype>(size * 2, kMaxIniFileBytes + 1));
    }
    const ssize_t got = calls.ReadAt(fd, bytes.data() + size, static_cast<size_t>(bytes.size() - size), size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    size += got;
  }
  bytes.truncate(size);
  return bytes;
}

}  // namespace

std::optional<QByteArray> ReadSmallFile(const QString& path, FileCalls& calls) {
  const std::optional<QByteArray> real = Resolve(QFile::encodeName(path));
  if (!real) return QByteArray();
  // A lease on the file refuses the open while its holder gives it up (see LockedFile::Open):
  // read as missing, the settings shown would be the defaults, and the next save would store
  // them over the user's own.
  const QDeadlineTimer deadline(kSettingsWaitMs);
  int fd = -1;
  while ((fd = calls.Open(real->constData(), O_RDONLY | kOpenFlags, 0)) < 0 && errno == EWOULDBLOCK &&
         !deadline.hasExpired()) {
    PauseBeforeRetry();
  }
  if (fd < 0) return errno == ENOENT ? std::optional(QByteArray()) : std::nullopt;
  struct stat st {};
  std::optional<QByteArray> bytes = ::fstat(fd, &st) == 0 ? ReadAll(calls, fd, st) : std::nullopt;
  calls.Close(fd);
  return bytes;
}

std::unique_ptr<LockedFile> LockedFile::Open(const QString& path, FileCalls& calls, int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  std::unique_ptr<LockedFile> file(new LockedFile(calls));
  for (bool again = false;; again = true) {
    if (again && deadline.hasExpired()) return nullptr;
    const std::optional<QByteArray> real = Resolve(QFile::encodeName(path));
    if (!real) return nullptr;
    file->path_ = *real;
    const char* name = real->constData();
    // Read and write where this user may, else read only: the file may still be replaced.
    file->writable_ = true;
    file->created_ = false;
    file->fd_ = calls.Open(name, O_RDWR | kOpenFlags, 0);
    if (file->fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      file->writable_ = false;
      file->fd_ = calls.Open(name, O_RDONLY | kOpenFlags, 0);
    } else if (file->fd_ < 0 && errno == ENOENT) {
      file->fd_ = calls.Open(name, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
      file->created_ = file->fd_ >= 0;
      if (file->fd_ < 0 && errno == EEXIST) continue;  // another writer made it meanwhile
    }
    // A lease on the file (an NFS server's delegation, a file server's oplock) refuses a
    // non-blocking open while its holder is being told to give it up: asked again a little later.
    if (file->fd_ < 0 && errno == EWOULDBLOCK) {
      PauseBeforeRetry();
      continue;
    }
    if (file->fd_ < 0) return nullptr;
    if (::fstat(file->fd_, &file->status_) != 0 || !S_ISREG(file->status_.st_mode)) return nullptr;

    // Another writer holds the lock for one read and write only; a file locked for longer is
    // left alone, as a failed write. A file system that keeps no locks (NFS without its lock
    // service, some FUSE file systems) gives the file unlocked, for a write by rename only.
    const int locked = LockBefore(calls, file->fd_, deadline);
    if (locked != 0 && locked != ENOLCK && locked != EOPNOTSUPP) return nullptr;
    file->locked_ = locked == 0;
    // The writer before may have put a new file in this one's place, or removed it.
    struct stat now {};
    if (::lstat(name, &now) == 0 && SameFile(now, file->status_)) break;
    file->created_ = false;
    calls.Close(file->fd_);
    file->fd_ = -1;
  }
  // Its size as it is now that no other writer is at work on it.
  if (::fstat(file->fd_, &file->status_) != 0) return nullptr;
  std::optional<QByteArray> bytes = ReadAll(calls, file->fd_, file->status_);
  if (!bytes) return nullptr;
  file->bytes_ = std::move(*bytes);
  return file;
}

LockedFile::~LockedFile() {
  if (fd_ < 0) return;
  // A file made for a write that failed goes again: there was none before.
  struct stat now {};
  if (created_ && ::lstat(path_.constData(), &now) == 0 && SameFile(now, status_) && now.st_size == 0) {
    ::unlink(path_.constData());
  }
  calls_.Close(fd_);  // releases the lock
}

}  // namespace glyphmint
