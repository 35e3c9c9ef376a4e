#pragma once

#include "core/Version.h"  // kVersionMajor, kVersionMinor, kVersionRevision, kVersion

namespace glyphmint {

// The application title: the main window's caption, the about box, the default title of
// every message box and the name the single-instance handshake is keyed on.
inline constexpr const char* kAppTitle = "Glyphmint";

}  // namespace glyphmint
