#pragma once

#include <QString>

#include "files/FileCalls.h"
#include "settings/SettingsWindow.h"

namespace glyphmint {

// The settings file's full path and the section that every settings access uses; set once
// at start-up.
extern QString IniFilePath;
extern QString UserName;

// Applies the saved settings to the window: state and place (checked against and centred in
// the work area, and centred too when its title bar would lie on no screen), the length text
// and the class and mark switches. Boxes are only ever checked, never cleared; a missing key
// leaves its part of the window as it is, except the place (centred) and the length ("8").
void LoadSettings(SettingsWindow& window, FileCalls& calls = RealFileCalls());

// The first part of LoadSettings alone: the saved state and place, as the last LoadSettings
// read them (the file is not read again).
void LoadPlace(SettingsWindow& window);

// Writes the window's state (and its place when in the normal state and the platform tells
// it), the length text and the switches to the settings file. Failures are not reported.
void SaveSettings(const SettingsWindow& window, FileCalls& calls = RealFileCalls());

}  // namespace glyphmint
