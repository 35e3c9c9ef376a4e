#include "settings/Rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <QList>
#include <QRandomGenerator>

#include "files/FileCalls.h"
#include "settings/LockedFile.h"

namespace glyphmint {
namespace {

bool WriteAllAt(FileCalls& calls, int fd, QByteArrayView bytes, off_t at) {
  while (!bytes.isEmpty()) {
    const ssize_t written = calls.WriteAt(fd, bytes.data(), static_cast<size_t>(bytes.size()), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.sliced(written);
    at += written;
  }
  return true;
}

// The text made size bytes long by a blank line at its end, which reads pass over.
QByteArray Padded(const QByteArray& text, qsizetype size) {
  if (text.size() >= size) return text;
  return text + '\n' + QByteArray(size - text.size() - 1, ' ');
}

// Each step leaves a file that reads as the old content or the new one: the old content
// first grows by a blank line to the larger size (the room then is there), the new content
// padded by a blank line to that size goes over it in one write from the first byte that
// differs, and the file is cut to the new size at the end.
bool WriteInPlace(FileCalls& calls, int fd, const QByteArray& old, const QByteArray& text) {
  const qsizetype size = qMax(old.size(), text.size());
  const QByteArray oldPadded = Padded(old, size);
  const QByteArray newPadded = Padded(text, size);
  const auto putBack = [&](qsizetype from) {
    WriteAllAt(calls, fd, QByteArrayView(oldPadded).sliced(from), from);
    calls.Truncate(fd, old.size());
  };
  if (size > old.size() && !WriteAllAt(calls, fd, QByteArrayView(oldPadded).sliced(old.size()), old.size())) {
    putBack(old.size());
    return false;
  }
  qsizetype first = 0;
  while (first < size && oldPadded[first] == newPadded[first]) ++first;
  if (!WriteAllAt(calls, fd, QByteArrayView(newPadded).sliced(first), first)) {
    putBack(first);
    return false;
  }
  // Should the cut fail, the blank line stays.
  if (size > text.size()) calls.Truncate(fd, text.size());
  if (calls.Sync(fd) != 0) {
    putBack(first);
    return false;
  }
  return true;
}

enum class Outcome { kDone, kFailed, kInPlace };

// The new file's name beside the old one: "NAME.new-" and eight random letters, a form that
// tells a leftover of this writer from the user's own files.
constexpr char kNewMark[] = ".new-";
constexpr int kRandomLetters = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QByteArray RandomName(const QByteArray& path) {
  QByteArray name = path + kNewMark;
  for (int i = 0; i < kRandomLetters; ++i) {
    name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
  }
  return name;
}

// A new file left beside the old one by a save of this user's that was killed before its
// rename (it had to have a name by then): removed at the next save, once it is old enough not
// to belong to a save of the same user at work this moment (on another machine of a network
// home folder).
constexpr int kLeftoverAgeSeconds = 60;

void RemoveLeftovers(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : path.first(slash + 1);
  const QByteArray prefix = path.sliced(slash + 1) + kNewMark;
  DIR* dir = ::opendir(folder.constData());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (!name.startsWith(prefix) || name.size() != prefix.size() + kRandomLetters) continue;
    bool letters = true;
    for (const char c : name.sliced(prefix.size())) letters = letters && std::strchr(kLetters, c) != nullptr && c != 0;
    struct stat st {};
    if (!letters || ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime < now - kLeftoverAgeSeconds) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// A new file beside the old one under a RandomName; -1 when the folder refuses it.
int CreateTemporary(FileCalls& calls, const QByteArray& path, QByteArray& name) {
  for (int attempt = 0; attempt < 32; ++attempt) {
    name = RandomName(path);
    const int fd = calls.Open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file a name beside the old file; false where the kernel allows neither way.
bool NameUnnamed(int fd, const QByteArray& path, QByteArray& name) {
  const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(fd);
  for (int attempt = 0; attempt < 32; ++attempt) {
    name = RandomName(path);
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, byDescriptor.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives the new file every extended attribute of the old one: its access list, which may let
// other users write their sections, and whatever else was attached to it. False when one
// cannot be read or set.
bool CopyAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // the file system keeps none
  QByteArray names(size, '\0');
  size = ::flistxattr(from, names.data(), static_cast<size_t>(names.size()));
  if (size < 0) return false;
  names.truncate(size);
  for (const QByteArray& name : names.split('\0')) {
    if (name.isEmpty()) continue;
    const ssize_t valueSize = ::fgetxattr(from, name.constData(), nullptr, 0);
    if (valueSize < 0) return false;
    QByteArray value(valueSize, '\0');
    if (::fgetxattr(from, name.constData(), value.data(), static_cast<size_t>(value.size())) != valueSize ||
        ::fsetxattr(to, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0) {
      return false;
    }
  }
  return true;
}

void Discard(FileCalls& calls, int fd, const QByteArray& name) {
  calls.Close(fd);
  if (!name.isEmpty()) ::unlink(name.constData());
}

// The usual way: a new file that is renamed over the old one once its content is on the disk.
// Where the file system can, the new file has no name until then (O_TMPFILE), so that a kill
// during the write leaves nothing behind. kInPlace where the old file has to be written over
// instead.
Outcome ReplaceByRename(const LockedFile& file, const QByteArray& text, bool unnamed = true) {
  FileCalls& calls = file.Calls();
  const QByteArray& path = file.Path();
  if (unnamed) RemoveLeftovers(path);
  QByteArray name;
  int fd = -1;
  if (unnamed) {
    const qsizetype slash = path.lastIndexOf('/');
    fd = calls.Open(slash < 0 ? "." : path.first(slash + 1).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return ReplaceByRename(file, text, false);
  } else {
    fd = CreateTemporary(calls, path, name);
    if (fd < 0) return Outcome::kInPlace;
  }
  const struct stat& old = file.Status();
  // The new file gets the old one's permission bits, group and extended attributes, or the
  // old one is written over.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0 ||
      (st.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) ||
      !CopyAttributes(file.Descriptor(), fd)) {
    Discard(calls, fd, name);
    return Outcome::kInPlace;
  }
  // A failed sync or close means that the content may not be on the disk: the old file stays.
  if (!WriteAllAt(calls, fd, text, 0) || calls.Sync(fd) != 0) {
    Discard(calls, fd, name);
    return Outcome::kFailed;
  }
  if (unnamed && !NameUnnamed(fd, path, name)) {
    Discard(calls, fd, {});
    return ReplaceByRename(file, text, false);
  }
  if (calls.Close(fd) != 0) {
    ::unlink(name.constData());
    return Outcome::kFailed;
  }
  if (calls.Rename(name.constData(), path.constData()) == 0) return Outcome::kDone;
  const int error = errno;
  ::unlink(name.constData());
  return error == EACCES || error == EPERM ? Outcome::kInPlace : Outcome::kFailed;
}

}  // namespace

bool Rewrite(LockedFile& file, const QByteArray& text) {
  // A renamed file would belong to this user, as a run through sudo would make it root's.
  Outcome outcome = file.Status().st_uid == ::geteuid() ? ReplaceByRename(file, text) : Outcome::kInPlace;
  // Written over in place, the file would be torn by another writer at work at the same
  // moment: that is done under the lock only. Without one the old file stays.
  if (outcome == Outcome::kInPlace && file.Writable() && file.Locked()) {
    outcome = WriteInPlace(file.Calls(), file.Descriptor(), file.Bytes(), text) ? Outcome::kDone : Outcome::kFailed;
  }
  if (outcome != Outcome::kDone) return false;
  file.KeepCreatedFile();
  return true;
}

}  // namespace glyphmint
