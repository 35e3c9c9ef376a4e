#pragma once

class QWidget;

namespace glyphmint {

// Loads the about box hidden (which loads the main window, settings first) and shows the
// main window. Returns the main window; the program ends when it has unloaded.
QWidget* OpenMainWindow();

}  // namespace glyphmint
