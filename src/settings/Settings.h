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

// What a load learnt of the user's section.
struct LoadedSection {
  // The state and place as read, for a window that must be placed again once its frame is
  // known.
  SavedPlace place;
  // False when the file is there but could not be read (a failed read, a lease that its
  // holder kept past the wait), or the user has no login name: the section on the disk is
  // then not known. The window shows
  // what a missing file gives, and the save writes nothing, so that those defaults are never
  // stored over the user's own settings.
  bool known = true;
};

// Applies the saved settings to the window: its state and place (PlaceWindow), the length
// text and the class and mark switches. Boxes are only ever checked, never cleared; a missing
// key leaves its part of the window as it is, except the place (centred) and the length ("8").
LoadedSection LoadSettings(SettingsWindow& window, FileCalls& calls = RealFileCalls());

// Gives the window its state and place from the saved ones: a place on any monitor's work
// area is used as saved; otherwise it is checked against and centred in the primary
// monitor's work area, and centred too when its title bar would lie on no screen. A window
// that then lies partly off its monitor is moved inside where it fits; where it does not, its
// top and left edges are brought onto that monitor's work area.
void PlaceWindow(SettingsWindow& window, const SavedPlace& saved);

// Writes the window's state (and its place when in the normal state and the platform tells
// it), the length text and the switches to the settings file, where the last load knew the
// section. Failures are not reported.
void SaveSettings(const SettingsWindow& window, const LoadedSection& loaded, FileCalls& calls = RealFileCalls());

}  // namespace glyphmint
