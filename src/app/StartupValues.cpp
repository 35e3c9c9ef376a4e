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

QString IniFilePathFor(const QString& executablePath, const WriteCheck& canWrite) {
  const QFileInfo exe(executablePath);
  const QString fileName = exe.fileName() + QStringLiteral(".ini");
  const QString folder = exe.absolutePath();
  const QString beside = folder + u'/' + fileName;
  if ((QFileInfo::exists(beside) && canWrite(beside)) || canWrite(folder)) return beside;

  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!QDir::isAbsolutePath(configHome)) configHome = QDir::homePath() + QStringLiteral("/.config");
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
