#pragma once

namespace glyphmint {

// The application title: the main window's caption, the about box, the default title of
// every message box and the name the single-instance handshake is keyed on.
inline constexpr const char* kAppTitle = "Glyphmint";

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 2;
inline constexpr int kVersionRevision = 0;

}  // namespace glyphmint
