#pragma once

#include <QByteArray>
#include <optional>

class QWidget;

namespace glyphmint {

// What a launcher hands a program so that its window may take the focus on a desktop that
// prevents focus stealing: the startup-notification id on X11 (DESKTOP_STARTUP_ID) and the
// XDG activation token on Wayland (XDG_ACTIVATION_TOKEN). A later start passes them on to the
// running instance, whose window is the one that comes forward.
struct ActivationIds {
  QByteArray startupId;
  QByteArray activationToken;

  bool operator==(const ActivationIds&) const = default;
};

// The ids in this process's environment. Read before the application object exists: the X11
// platform plugin takes DESKTOP_STARTUP_ID out of the environment when it connects. A value
// that could not travel in a request (see RequestLine) is left out.
ActivationIds ActivationIdsFromEnvironment();

// The request a later start sends: "raise", then " DESKTOP_STARTUP_ID=<id>" and
// " XDG_ACTIVATION_TOKEN=<token>" for the ids it has, then a line feed. Without ids it is the
// plain "raise\n" of earlier versions. A value is 1 to kMaxIdLength printable ASCII
// characters other than space.
inline constexpr int kMaxIdLength = 200;
QByteArray RequestLine(const ActivationIds& ids);

// The ids of a request line (its line feed removed); nothing when the line is not a request.
// Fields of other names are passed over, so that a later version may add some.
std::optional<ActivationIds> ParseRequestLine(const QByteArray& line);

// Makes window the active window. With an id from the launcher that the platform can use, the
// window manager or compositor is shown that the user asked for it (X11: the id's time stamp
// with the activation request, and the launcher's startup notification ended; Wayland: the
// token with the activation request); otherwise a plain activation request.
void ActivateWindow(QWidget* window, const ActivationIds& ids);

}  // namespace glyphmint
