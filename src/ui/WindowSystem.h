#pragma once

#include <QGuiApplication>

namespace glyphmint {

// Which window system the application shows its windows on, from the platform plugin Qt
// loaded ("xcb", "wayland", "wayland-egl"; "offscreen" and others are neither).
inline bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
inline bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace glyphmint
