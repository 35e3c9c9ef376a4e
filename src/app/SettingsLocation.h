#pragma once

// Where the settings live: the rule for the settings file's path (IniFilePath) and for the
// section's name (UserName), the two values that start-up fixes for every settings access.
#include <sys/types.h>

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
// its settings with it. An executable under /usr never does: that tree is not written while
// programs run, so every user, root too, keeps the settings in the configuration folder.
// Otherwise, too, it lies in the user's configuration folder (ConfigHome()/glyphmint).
QString IniFilePathFor(const QString& executablePath, const WriteCheck& canWrite = UserCanWrite);

// The login name of uid in the password database; empty when uid has no entry.
QString LoginNameOf(uid_t uid);

}  // namespace glyphmint
