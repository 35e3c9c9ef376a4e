#pragma once

#include <QString>
#include <optional>

#include "files/FileCalls.h"
#include "settings/SettingsWindow.h"

namespace glyphmint {

// The settings file's full path and the section that every settings access uses; set once
// at start-up.
extern QString IniFilePath;
extern QString UserName;

// The window's state and place as the settings file holds them: the state's text, and each
// place where its text is a finite number.
struct SavedPlace {
  QString state;
  std::optional<float> top;
  std::optional<float> left;
};

// Applies the saved settings to the window: its state and place (PlaceWindow), the length
// text and the class and mark switches. Boxes are only ever checked, never cleared; a missing
// key leaves its part of the window as it is, except the place (centred) and the length ("8").
// Returns the state and place as read, for a window that must be placed again once its
// frame is known.
SavedPlace LoadSettings(SettingsWindow& window, FileCalls& calls = RealFileCalls());

// Gives the window its state and place from the saved ones: the place is checked against and
// centred in the work area, and centred too when its title bar would lie on no screen.
void PlaceWindow(SettingsWindow& window, const SavedPlace& saved);

// Writes the window's state (and its place when in the normal state and the platform tells
// it), the length text and the switches to the settings file. Failures are not reported.
void SaveSettings(const SettingsWindow& window, FileCalls& calls = RealFileCalls());

}  // namespace glyphmint
