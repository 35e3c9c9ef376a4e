#pragma once

#include <sys/types.h>

#include <QString>

namespace glyphmint {

// The settings file of the executable at executablePath: its folder, "/", its base name and
// ".ini". A copy of the program under another name thus uses a settings file of that name.
QString IniFilePathFor(const QString& executablePath);

// The login name of uid in the password database; empty when uid has no entry.
QString LoginNameOf(uid_t uid);

}  // namespace glyphmint
