#pragma once

#include <QByteArray>
#include <cstdint>

class QWidget;

// The few X11 requests that Qt offers no call for, made on Qt's own connection to the X server.
// Each is made only when the application runs on X11 (Qt's xcb platform) and the window has a
// native window; elsewhere it does nothing and returns false.
namespace glyphmint::x11 {

// Adds state (e.g. "_NET_WM_STATE_SKIP_TASKBAR") to the window's _NET_WM_STATE unless it is
// there already. Meant for a window that is not mapped yet: Qt merges its own states into the
// property on mapping, and the window manager drops it when the window is hidden.
bool AddWindowState(QWidget* window, const char* state);

// Sets the window's property name to value as a UTF8_STRING.
bool SetTextProperty(QWidget* window, const char* name, const QByteArray& value);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW), as an application's
// request made at the X server time stamp time (the user's action it answers).
bool RequestActivation(QWidget* window, std::uint32_t time);

// Broadcasts message (without its NUL) to the root window as a startup-notification X message
// from the window: pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN, the others
// _NET_STARTUP_INFO, the last ending in a NUL.
bool BroadcastStartupMessage(QWidget* window, const QByteArray& message);

}  // namespace glyphmint::x11
