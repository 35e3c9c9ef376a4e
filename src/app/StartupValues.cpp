#include "app/StartupValues.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "settings/IniNames.h"

namespace glyphmint {

bool UserCanWrite(const QString& path) {
  return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The user's home folder: $HOME when it is an absolute path, else the one that the password
// database gives (a program started with no environment, or a HOME relative to nowhere, would
// else put its folder in the file system's root or the working folder); empty when neither is.
QString HomeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  if (QDir::isAbsolutePath(home)) return home;
  const passwd* entry = getpwuid(geteuid());
  if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return QFile::decodeName(entry->pw_dir);
  return {};
}

QString IniFilePathFor(const QString& executablePath, const WriteCheck& canWrite) {
  const QFileInfo exe(executablePath);
  const QString fileName = exe.fileName() + QStringLiteral(".ini");
  const QString folder = exe.absolutePath();
  const QString beside = folder + u'/' + fileName;
  if ((QFileInfo::exists(beside) && canWrite(beside)) || canWrite(folder)) return beside;

  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!QDir::isAbsolutePath(configHome)) {
    const QString home = HomeFolder();
    // Without a home the settings cannot be kept: the file beside the executable is read, and
    // writes to it fail.
    if (home.isEmpty()) return beside;
    configHome = home + QStringLiteral("/.config");
  }
  return QDir::cleanPath(configHome) + QStringLiteral("/glyphmint/") + fileName;
}

bool CreateFolderOf(const QString& filePath) {
  const QString folder = QFileInfo(filePath).absolutePath();
  const QByteArray name = QFile::encodeName(folder);
  if (mkdir(name.constData(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT || QDir(folder).isRoot()) return false;
  return CreateFolderOf(folder) && (mkdir(name.constData(), 0700) == 0 || errno == EEXIST);
}

QString LoginNameOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  // A name that is no text of the locale's encoding keeps its bytes in the settings file.
  return entry && entry->pw_name ? NarrowText(entry->pw_name) : QString();
}

QByteArray QtPlatformFor(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay,
                         const QByteArray& display) {
  if (!qtQpaPlatform.isEmpty() || waylandDisplay.isEmpty()) return {};
  // Qt tries the names in turn: X11 through XWayland, and Wayland should that server be gone.
  return display.isEmpty() ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb;wayland");
}

void ChooseQtPlatform() {
  const QByteArray platform =
      QtPlatformFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

}  // namespace glyphmint
