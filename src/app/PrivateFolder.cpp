#include "app/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <utility>

#include "app/XdgFolders.h"
#include "core/AppInfo.h"
#include "files/FileCalls.h"
#include "files/Folders.h"

namespace glyphmint {

namespace {

constexpr int kNamesPerFolder = 8;

// A descriptor of the folder at path if it is a folder of the effective user's that nobody else
// may enter, or, with closeToOthers, one that group or others may enter, which is then closed
// to them. -1 otherwise.
int OpenOwnFolder(const QString& path, bool closeToOthers) {
  if (!path.startsWith(u'/')) return -1;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  bool usable = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  if (usable && (info.st_mode & 077) != 0) usable = closeToOthers && ::fchmod(fd, 0700) == 0;
  if (!usable) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether nobody but the user and root can take away or swap what is made in folder: it and
// every folder above it belong to the user or to root, and any of them that group or others
// may write to has the sticky bit (so that only an entry's owner may move it).
bool OnlyTheUsersToChange(const QString& folder) {
  for (QString path = folder; !path.isEmpty(); path = path == u'/' ? QString() : QDir::cleanPath(path + "/..")) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0) return false;
  }
  return true;
}

// The cache folders to look in, in turn: CacheHome(), then the home folder's own should
// every name be taken there.
QStringList CacheParents() {
  QStringList parents{CacheHome()};
  const QString homeCache = QDir::cleanPath(HomeFolder() + QStringLiteral("/.cache"));
  if (homeCache != parents.front()) parents << homeCache;
  return parents;
}

QStringList NamesIn(const QString& parent) {
  const QString base = parent + u'/' + QLatin1String(kAppTitle) + QStringLiteral("-runtime-") +
                       QSysInfo::machineHostName().replace(u'/', u'_');
  QStringList names{base};
  for (int i = 2; i <= kNamesPerFolder; ++i) names << base + u'-' + QString::number(i);
  return names;
}

}  // namespace

PrivateFolder::PrivateFolder(int fd, QString path) : fd_(fd), path_(std::move(path)) {
  // Through /proc when it leads to this very folder.
  const QString viaFd = QStringLiteral("/proc/self/fd/%1").arg(fd_);
  struct stat direct {}, reached {};
  const bool sameFolder = ::fstat(fd_, &direct) == 0 && ::stat(QFile::encodeName(viaFd).constData(), &reached) == 0 &&
                          SameFile(direct, reached);
  reached_ = sameFolder ? viaFd : path_;
}

PrivateFolder::~PrivateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), reached_(std::move(other.reached_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    reached_ = std::move(other.reached_);
  }
  return *this;
}

PrivateFolder PrivateFolder::Open(const QString& path) { return Open(path, false); }

PrivateFolder PrivateFolder::Open(const QString& path, bool closeToOthers) {
  const int fd = OpenOwnFolder(path, closeToOthers);
  return fd >= 0 ? PrivateFolder(fd, path) : PrivateFolder();
}

PrivateFolder PrivateFolder::InCache(bool make) {
  // A cache folder that somebody else could move things out of only when no other will do:
  // a guard that can be tricked beats none.
  for (const bool safe : {true, false}) {
    for (const QString& parent : CacheParents()) {
      if (make) MakeFolders(parent, 0700);
      if (OnlyTheUsersToChange(parent) != safe) continue;
      const QStringList names = NamesIn(parent);
      // A folder made by an earlier start comes first, wherever it stands in the sequence, so
      // that a name that was taken then and is free now does not lead a later start elsewhere.
      for (const QString& path : names) {
        PrivateFolder folder = Open(path, true);
        if (folder.IsValid()) return folder;
      }
      if (!make) continue;
      for (const QString& path : names) {
        // Made now, or by a start at the same moment: either way the user's own is taken.
        MakeFolders(path, 0700);
        PrivateFolder folder = Open(path, true);
        if (folder.IsValid()) return folder;
      }
    }
  }
  return {};
}

PrivateFolder PrivateFolder::InCacheForFile(const QString& name) {
  PrivateFolder cache = InCache(true);
  return cache.RemoveUnlessRegularFile(name) ? std::move(cache) : PrivateFolder();
}

bool PrivateFolder::StillAtItsPath() const {
  struct stat held {}, atPath {};
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::lstat(QFile::encodeName(path_).constData(), &atPath) == 0 &&
         SameFile(held, atPath);
}

bool PrivateFolder::RemoveUnlessRegularFile(const QString& name) const {
  const QByteArray entry = QFile::encodeName(name);
  struct stat info {};
  if (fd_ < 0 || ::fstatat(fd_, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(info.st_mode)) {
    return true;
  }
  return ::unlinkat(fd_, entry.constData(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

QString PrivateFolder::PathOf(const QString& name) const { return path_.isEmpty() ? QString() : path_ + u'/' + name; }

QString PrivateFolder::ReachedPathOf(const QString& name) const {
  return reached_.isEmpty() ? QString() : reached_ + u'/' + name;
}

}  // namespace glyphmint
