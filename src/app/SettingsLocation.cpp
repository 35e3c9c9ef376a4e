#include "app/SettingsLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/XdgFolders.h"
#include "settings/IniNames.h"

namespace glyphmint {

namespace {

// Whether folder lies in /usr, taken as the file system has it (with /bin a link to /usr/bin,
// /bin/glyphmint is under /usr too).
bool IsUnderUsr(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
  return path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/"));
}

}  // namespace

bool UserCanWrite(const QString& path) {
  return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString IniFilePathFor(const QString& executablePath, const WriteCheck& canWrite) {
  const QFileInfo exe(executablePath);
  const QString fileName = exe.fileName() + QStringLiteral(".ini");
  const QString folder = exe.absolutePath();
  const QString beside = folder + u'/' + fileName;
  if (!IsUnderUsr(folder) && ((QFileInfo::exists(beside) && canWrite(beside)) || canWrite(folder))) return beside;
  return ConfigHome() + QStringLiteral("/glyphmint/") + fileName;
}

QString LoginNameOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  // A name that is no text of the locale's encoding keeps its bytes in the settings file.
  return entry && entry->pw_name ? NarrowText(entry->pw_name) : QString();
}

}  // namespace glyphmint
