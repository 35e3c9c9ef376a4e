#pragma once

class QWidget;

namespace glyphmint {

// Loads the main window (its settings first), then the about box hidden, and shows the main
// window. Returns the main window; the program ends when it has unloaded.
QWidget* OpenMainWindow();

}  // namespace glyphmint
