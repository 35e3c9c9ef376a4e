#include "settings/Rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <QList>
#include <QRandomGenerator>

#include "files/FileCalls.h"
#include "settings/IniFile.h"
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

// A write that lies within one page of the file is never torn by a kill: the kernel copies a
// write into the file page by page (or by larger, aligned pieces) and stops only between them.
constexpr qsizetype kPage = 4096;

bool OnOnePage(qsizetype from, qsizetype to) { return to <= from || from / kPage == (to - 1) / kPage; }

// The text made as long as old by spaces at the end of the line where it last differs from
// old, so that the bytes after that line keep their places; blanks at a line's end belong to
// nothing that a read sees (the next save of the line drops them again).
QByteArray PaddedToSize(const QByteArray& old, const QByteArray& text) {
  qsizetype same = 0;
  while (same < text.size() && text[text.size() - 1 - same] == old[old.size() - 1 - same]) ++same;
  qsizetype lineEnd = text.indexOf('\n', text.size() - same);
  if (lineEnd < 0) lineEnd = text.size();
  if (lineEnd > 0 && text[lineEnd - 1] == '\r') --lineEnd;
  return text.first(lineEnd) + QByteArray(old.size() - text.size(), ' ') + text.sliced(lineEnd);
}

enum class InPlace { kDone, kFailed, kNotOnOnePage };

// The text made old's size by a blank line at its end, which reads pass over.
QByteArray WithBlankLine(const QByteArray& text, qsizetype size) {
  return text + '\n' + QByteArray(size - text.size() - 1, ' ');
}

// The new content written over the old in one write, where the bytes that change lie within
// one page: a shorter content padded by a blank line at the end that is then cut off (the
// file then holds exactly the new content), or, where that reaches past the page, by blanks
// at the end of the changed line. A write or sync that fails puts the old bytes back.
InPlace WriteOnOnePage(FileCalls& calls, int fd, const QByteArray& old, const QByteArray& text) {
  const bool shorter = text.size() < old.size();
  for (const bool cut : {true, false}) {
    if (!cut && !shorter) break;
    const QByteArray target = !shorter ? text : cut ? WithBlankLine(text, old.size()) : PaddedToSize(old, text);
    qsizetype first = 0;
    while (first < old.size() && first < target.size() && target[first] == old[first]) ++first;
    qsizetype end = target.size();  // a longer text moves everything after the first change
    if (target.size() == old.size()) {
      while (end > first && target[end - 1] == old[end - 1]) --end;
    }
    if (!OnOnePage(first, end)) continue;
    bool done = WriteAllAt(calls, fd, QByteArrayView(target).sliced(first, end - first), first) && calls.Sync(fd) == 0;
    // The cut comes once the blank line is on the disk: a power cut may keep a file's new size
    // without its new bytes. Should the cut fail, the blank line stays.
    if (done && shorter && cut && calls.Truncate(fd, text.size()) == 0) done = calls.Sync(fd) == 0;
    if (done) return InPlace::kDone;
    WriteAllAt(calls, fd, QByteArrayView(old).sliced(first, qMin(end, old.size()) - first), first);
    calls.Truncate(fd, old.size());
    return InPlace::kFailed;
  }
  return InPlace::kNotOnOnePage;
}

// A change that no one write can make whole: the user's section, as the new text has it, goes
// to the file's end in steps that each leave the file reading as the old content or the new.
// Appended under a name that no user has (its first byte a DEL), it is given its name by a
// one-byte write; the old section (the first of the name, so it still counts) then loses its
// name the same way, and is blanked out. False on failure, the file reading as before, or as
// the new content where only the blanking failed.
bool MoveSectionToTheEnd(FileCalls& calls, int fd, const QByteArray& old, const QByteArray& text,
                         const QByteArray& sectionName) {
  const SectionSpan was = FindSection(old, sectionName);
  const SectionSpan now = FindSection(text, sectionName);
  if (now.begin < 0 || now.nameAt < 0 || (was.begin >= 0 && was.nameAt < 0)) return false;
  QByteArray section = text.sliced(now.begin, now.end - now.begin);
  if (section.endsWith('\r')) {
    section += '\n';
  } else if (!section.endsWith('\n')) {
    section += "\r\n";
  }
  const QByteArray lineEnd = old.isEmpty() || old.endsWith('\n') ? "" : old.endsWith('\r') ? "\n" : "\r\n";
  const qsizetype at = old.size() + lineEnd.size();
  if (at + section.size() > kMaxIniFileBytes) return false;
  // Reads must find the moved section once the old one has lost its name. Later sections of
  // exactly the old one's spelling, which no read finds (a copy left by a save killed after it
  // named its section, a name written twice by hand), lose their names first; where another
  // one would still win (the name in other letter cases), the file stays as it is.
  QByteArray moved = old + lineEnd + section;
  if (was.begin >= 0) moved[was.nameAt] = '\x7f';
  QList<SectionSpan> copies;
  for (SectionSpan found; (found = FindSection(moved, sectionName)).begin != at;) {
    if (found.begin < 0 || found.begin > at || found.nameAt < 0 ||
        moved.sliced(found.nameAt, sectionName.size()) != section.sliced(now.nameAt - now.begin, sectionName.size())) {
      return false;
    }
    copies.push_back({found.begin, found.nameAt, qMin(found.end, old.size())});
    moved[found.nameAt] = '\x7f';
  }
  const qsizetype nameByte = now.nameAt - now.begin;
  const char name = section[nameByte];
  section[nameByte] = '\x7f';
  const auto undo = [&] {
    calls.Truncate(fd, old.size());
    return false;
  };
  // Each step is synced before the next one, so that a power cut, which keeps any of the
  // pages written since the last sync, leaves one step whole or not at all, like a kill.
  if (!WriteAllAt(calls, fd, lineEnd + section, old.size()) || calls.Sync(fd) != 0) return undo();
  if (!WriteAllAt(calls, fd, QByteArrayView(&name, 1), at + nameByte)) return undo();
  for (const SectionSpan& copy : copies) {
    if (!WriteAllAt(calls, fd, "\x7f", copy.nameAt)) return undo();
  }
  if (calls.Sync(fd) != 0) return undo();
  if (was.begin >= 0) {
    if (!WriteAllAt(calls, fd, "\x7f", was.nameAt)) return undo();
    if (calls.Sync(fd) != 0) return false;
    copies.push_front(was);
  }
  // No one's now: the lines of each, then its header, become blank lines. A header goes only
  // once all its lines are blank on the disk: lines left without it would read as the
  // section's before it.
  const auto blank = [&](const SectionSpan& dead, bool header) {
    QByteArray spaces = old.sliced(dead.begin, dead.end - dead.begin);
    for (char& c : spaces) {
      if (c != '\r' && c != '\n') c = ' ';
    }
    const qsizetype newline = spaces.indexOf('\n');
    const qsizetype lines = newline < 0 ? spaces.size() : newline + 1;
    return header ? WriteAllAt(calls, fd, QByteArrayView(spaces).first(lines), dead.begin)
                  : WriteAllAt(calls, fd, QByteArrayView(spaces).sliced(lines), dead.begin + lines);
  };
  bool blanked = true;
  for (const SectionSpan& dead : copies) blanked = blank(dead, false) && blanked;
  if (!blanked || calls.Sync(fd) != 0) return false;
  for (const SectionSpan& dead : copies) blank(dead, true);
  return calls.Sync(fd) == 0;
}

bool WriteInPlace(FileCalls& calls, int fd, const QByteArray& old, const QByteArray& text,
                  const QByteArray& sectionName) {
  const InPlace done = WriteOnOnePage(calls, fd, old, text);
  if (done != InPlace::kNotOnOnePage) return done == InPlace::kDone;
  return MoveSectionToTheEnd(calls, fd, old, text, sectionName);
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

// The inode flags that chattr(1) sets (no-dump, no-atime, synchronous, ...): a new file gets
// those of the old one. False when one of them cannot be given to it (some need privileges).
bool CopyFlags(int from, int to) {
  constexpr unsigned kSettable = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL |
                                 FS_APPEND_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                                 FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_PROJINHERIT_FL;
  int flags = 0;
  if (::ioctl(from, FS_IOC_GETFLAGS, &flags) != 0) return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
  const unsigned wanted = static_cast<unsigned>(flags) & kSettable;
  if (wanted == 0) return true;
  int now = 0;
  if (::ioctl(to, FS_IOC_GETFLAGS, &now) != 0) return false;
  int set = static_cast<int>((static_cast<unsigned>(now) & ~kSettable) | wanted);
  return ::ioctl(to, FS_IOC_SETFLAGS, &set) == 0 && ::ioctl(to, FS_IOC_GETFLAGS, &now) == 0 &&
         (static_cast<unsigned>(now) & kSettable) == wanted;
}

// Whether this process sees every extended attribute: those of the trusted namespace are
// listed only to a process with CAP_SYS_ADMIN, and a new file would go without them.
bool SeesEveryAttribute() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_SYS_ADMIN / 32].effective & (1u << (CAP_SYS_ADMIN % 32))) != 0;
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
  // The new file gets the old one's permission bits, group, extended attributes and inode
  // flags, or the old one is written over.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0 ||
      (st.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) ||
      !CopyAttributes(file.Descriptor(), fd) || !CopyFlags(file.Descriptor(), fd)) {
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

bool Rewrite(LockedFile& file, const QByteArray& text, const QByteArray& sectionName) {
  // A renamed file would belong to this user, as a run through sudo would make it root's; and
  // it would go without the attributes that this user cannot see, so then the file is written
  // over in place, under the lock. Without a lock the rename is the one safe write.
  const bool renamed = file.Status().st_uid == ::geteuid() && (!file.Locked() || SeesEveryAttribute());
  Outcome outcome = renamed ? ReplaceByRename(file, text) : Outcome::kInPlace;
  // Written over in place, the file would be torn by another writer at work at the same
  // moment: that is done under the lock only. Without one the old file stays.
  if (outcome == Outcome::kInPlace && file.Writable() && file.Locked()) {
    outcome = WriteInPlace(file.Calls(), file.Descriptor(), file.Bytes(), text, sectionName) ? Outcome::kDone
                                                                                             : Outcome::kFailed;
  }
  if (outcome != Outcome::kDone) return false;
  file.KeepCreatedFile();
  return true;
}

}  // namespace glyphmint
