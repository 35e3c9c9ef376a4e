#pragma once

#include <QByteArray>

namespace glyphmint {

// The Qt platform to ask for, given the values of QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY;
// empty to leave Qt's own choice. Placing windows and bringing one forward need X11, so on a
// Wayland session with XWayland running the program asks for X11 first, and for Wayland only
// where there is no X server. A platform the user chose always stands.
QByteArray QtPlatformFor(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay,
                         const QByteArray& display);

// Sets QT_QPA_PLATFORM as QtPlatformFor says; to be called before the application object is
// made.
void ChooseQtPlatform();

}  // namespace glyphmint
