#pragma once

namespace glyphmint {

class frmMain;

// Loads the main window (its settings first) and shows it; the about box loads when it is
// first asked for. Returns the main window; the program ends when it has unloaded.
frmMain* OpenMainWindow();

}  // namespace glyphmint
