/*
 * Settles from environment variables which display and session bus Qt will use, and ends the start
 * with a message where there is no display. The functions that take values decide without reading
 * the environment; their counterparts read it and, where needed, write the result back.
 * ChooseQtPlatform has to run before DisplayName, which reads the platform it set. While
 * EndOnFatal is installed, g_qtHandler holds the handler it replaced.
 */
#include "app/QtPlatform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtGlobal>

#include "app/XdgFolders.h"

namespace glyphmint {

namespace {

QtMessageHandler g_qtHandler = nullptr;

void SayNoDisplay() {
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNoDisplayText, sizeof kNoDisplayText - 1);
}

void EndOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (g_qtHandler != nullptr) g_qtHandler(type, context, message);
    return;
  }
  // _exit runs no destructors or exit handlers, and not returning keeps Qt from reaching its
  // abort.
  SayNoDisplay();
  ::_exit(1);
}

}  // namespace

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

QString DisplayNameFor(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay, const QByteArray& display) {
  // Only the first name counts: "xcb;wayland" gives "xcb", so DISPLAY is used.
  const QByteArray first = qtQpaPlatform.split(';').front().trimmed();
  if (first.startsWith("wayland")) return QString::fromLocal8Bit(waylandDisplay.isEmpty() ? "wayland-0" : waylandDisplay);
  if (!first.isEmpty() && first != "xcb") return {};
  QByteArray name = display;
  if (name.startsWith("unix:")) name.remove(0, 4);
  const qsizetype colon = name.lastIndexOf(':');
  // Searching after the last colon spares dots in a host name: in "a.b:10.0" the colon is at 3 and
  // the dot at 6, which leaves "a.b:10".
  const qsizetype dot = name.indexOf('.', colon + 1);
  if (colon >= 0 && dot > colon) name.truncate(dot);
  return QString::fromLocal8Bit(name);
}

QString DisplayName() {
  return DisplayNameFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
}

QByteArray SessionBusAddressFor(const QByteArray& address, const QString& runtimeFolder) {
  if (!address.isEmpty()) return {};
  struct stat info {};
  // Only a socket counts, not a plain file or folder of that name; whether anything listens on it
  // is not tested.
  const bool busThere = !runtimeFolder.isEmpty() &&
                        ::stat(QFile::encodeName(runtimeFolder + QStringLiteral("/bus")).constData(), &info) == 0 &&
                        S_ISSOCK(info.st_mode);
  return busThere ? QByteArray() : QByteArrayLiteral("disabled:");
}

void KeepSessionBusFromLaunching() {
  const QByteArray address = SessionBusAddressFor(qgetenv("DBUS_SESSION_BUS_ADDRESS"), RuntimeFolder());
  if (!address.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

bool DisplayNamed(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay, const QByteArray& display) {
  return !qtQpaPlatform.isEmpty() || !waylandDisplay.isEmpty() || !display.isEmpty();
}

int RefuseWithoutDisplay() {
  if (DisplayNamed(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"))) return 0;
  SayNoDisplay();
  return 1;
}

void EndOnFatalMessages(bool on) {
  if (on) {
    // The call with false puts this saved handler back, so the calls must come in pairs, true
    // first.
    g_qtHandler = qInstallMessageHandler(EndOnFatal);
  } else {
    qInstallMessageHandler(g_qtHandler);
  }
}

}  // namespace glyphmint
