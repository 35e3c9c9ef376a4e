#include "app/QtPlatform.h"

namespace glyphmint {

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
