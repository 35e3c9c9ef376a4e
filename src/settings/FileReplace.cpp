#include "settings/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QSaveFile>

namespace glyphmint {
namespace {

bool WriteAllAt(int fd, QByteArrayView bytes, off_t at) {
  while (!bytes.isEmpty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), static_cast<size_t>(bytes.size()), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.sliced(written);
    at += written;
  }
  return true;
}

void CutTo(int fd, off_t size) { [[maybe_unused]] const int ignored = ::ftruncate(fd, size); }

bool Overwrite(int fd, const QByteArray& old, const QByteArray& text) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != old.size()) return false;
  const off_t oldSize = old.size();
  const off_t newSize = text.size();
  // posix_fallocate may have added part of the room before it failed.
  if (newSize > oldSize && ::posix_fallocate(fd, 0, newSize) != 0) {
    CutTo(fd, oldSize);
    return false;
  }
  if (!WriteAllAt(fd, text, 0) || (newSize < oldSize && ::ftruncate(fd, newSize) != 0)) {
    WriteAllAt(fd, old, 0);
    CutTo(fd, oldSize);
    return false;
  }
  return ::fsync(fd) == 0;
}

enum class Outcome { kDone, kFailed, kInPlace };

// The usual way: a temporary file that is renamed over the old one. kInPlace where the old
// file has to be written over instead.
Outcome ReplaceByRename(const QString& path, const QByteArray& text, const struct stat* old) {
  // Without QSaveFile's direct-write fallback, which would empty the old file before writing.
  QSaveFile file(path);
  // Unbuffered, so that a short write (a full disk) shows here: commit() does not look at
  // errors of the flush it makes itself, and would put a truncated file in place.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Outcome::kInPlace;
  if (old != nullptr) {
    // The new file gets the old one's group, or the old one is kept.
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0) return Outcome::kFailed;
    if (st.st_gid != old->st_gid && ::fchown(file.handle(), static_cast<uid_t>(-1), old->st_gid) != 0)
      return Outcome::kInPlace;
  }
  if (file.write(text) != text.size() || file.error() != QFileDevice::NoError) return Outcome::kFailed;
  if (file.commit()) return Outcome::kDone;
  return file.error() == QFileDevice::RenameError ? Outcome::kInPlace : Outcome::kFailed;
}

}  // namespace

bool WriteInPlace(const QString& path, const QByteArray& old, const QByteArray& text) {
  // O_NONBLOCK: should a FIFO have taken the file's place, the open does not wait for it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool written = Overwrite(fd, old, text);
  return ::close(fd) == 0 && written;
}

bool ReplaceFile(const QString& path, const QByteArray& old, const QByteArray& text) {
  struct stat st {};
  const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
  // A renamed file would belong to this user, as a run through sudo would make it root's.
  if (exists && st.st_uid != ::geteuid()) return WriteInPlace(path, old, text);
  switch (ReplaceByRename(path, text, exists ? &st : nullptr)) {
    case Outcome::kDone:
      return true;
    case Outcome::kInPlace:
      return exists && WriteInPlace(path, old, text);
    case Outcome::kFailed:
      break;
  }
  return false;
}

}  // namespace glyphmint
