#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include <functional>

namespace glyphmint {

// Whether the user running the program may write to path (a file or a folder).
using WriteCheck = std::function<bool(const QString& path)>;

// The kernel's answer for the real user (access(2) with W_OK): permission bits, ACLs and
// read-only mounts all count.
bool UserCanWrite(const QString& path);

// The settings file of the executable at executablePath, named after the executable's whole
// file name plus ".ini". It lies beside the executable when the user can write there (the file
// exists and is writable, or the folder is writable), so a copy in a folder of its own keeps
// its settings with it. Otherwise it lies in the user's configuration folder:
// $XDG_CONFIG_HOME/glyphmint, or ~/.config/glyphmint when the variable is unset, empty or not
// an absolute path; "~" is $HOME when that is an absolute path, else the user's home in the
// password database.
QString IniFilePathFor(const QString& executablePath, const WriteCheck& canWrite = UserCanWrite);

// Creates the folder that holds filePath, and any missing folder above it, each with mode 0700;
// folders that exist are left as they are. False when a folder could not be made.
bool CreateFolderOf(const QString& filePath);

// The login name of uid in the password database; empty when uid has no entry.
QString LoginNameOf(uid_t uid);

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
