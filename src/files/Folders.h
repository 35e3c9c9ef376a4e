#pragma once

#include <sys/types.h>

#include <QString>

namespace glyphmint {

// Makes the folder at path and every missing folder above it, each with mode (less the
// umask); folders that exist are left as they are. False when the folder is not there
// afterwards (a file in the way, a folder that may not be written).
bool MakeFolders(const QString& path, mode_t mode);

}  // namespace glyphmint
