#include "files/Folders.h"

#include <sys/stat.h>

#include <cerrno>

#include <QDir>
#include <QFile>

namespace glyphmint {

bool MakeFolders(const QString& path, mode_t mode) {
  const QString folder = QDir::cleanPath(path);
  const QByteArray name = QFile::encodeName(folder);
  if (::mkdir(name.constData(), mode) == 0) return true;
  if (errno == EEXIST) {
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  const qsizetype slash = folder.lastIndexOf(u'/');
  if (errno != ENOENT || slash <= 0) return false;
  return MakeFolders(folder.first(slash), mode) && (::mkdir(name.constData(), mode) == 0 || errno == EEXIST);
}

}  // namespace glyphmint
