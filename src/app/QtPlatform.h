#pragma once

#include <QByteArray>
#include <QString>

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

// The value to give DBUS_SESSION_BUS_ADDRESS, given its value and the runtime folder; empty to
// leave it. Where no session bus is named and none stands at the runtime folder's "bus" (where
// the D-Bus library looks by itself), "disabled:": the accessibility bridge would otherwise make
// the library launch a bus of its own (dbus-launch and a dbus-daemon), which outlives the program
// until the X server ends. A bus that exists stays in use, so screen readers still hear the
// program.
QByteArray SessionBusAddressFor(const QByteArray& address, const QString& runtimeFolder);

// Sets DBUS_SESSION_BUS_ADDRESS as SessionBusAddressFor says, for the runtime folder
// RuntimeFolder(); to be called before the application object is made.
void KeepSessionBusFromLaunching();

// The name of the display the window shows on, for the platform Qt opens first (QT_QPA_PLATFORM
// as ChooseQtPlatform leaves it; X11 where none is named): for X11, DISPLAY without its screen
// (":0.1" and "unix:0" are ":0"); for Wayland, WAYLAND_DISPLAY ("wayland-0" where it is unset,
// as the Wayland library takes it); empty for any other platform (offscreen, a VNC server of
// Qt's own), which names no display.
QString DisplayNameFor(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay, const QByteArray& display);
QString DisplayName();

// What standard error is told when the window has nowhere to show.
inline constexpr char kNoDisplayText[] = "glyphmint: there is no display to show the window on\n";

// Whether a display is named for the platform Qt will open: with no platform chosen by the user
// (QT_QPA_PLATFORM), false when neither WAYLAND_DISPLAY nor DISPLAY names one (an ssh shell, a
// service); a platform the user chose is left to Qt.
bool DisplayNamed(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay, const QByteArray& display);

// Prints kNoDisplayText and returns 1 (the start's status) when the environment names no
// display (DisplayNamed); 0 otherwise.
int RefuseWithoutDisplay();

// While on, a fatal message of Qt's (as when no platform plugin could open its display) prints
// kNoDisplayText and ends the process with status 1 instead of Qt's abort. On only while the
// application object is made, before anything of the program's exists.
void EndOnFatalMessages(bool on);

}  // namespace glyphmint
