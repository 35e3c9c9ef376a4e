#pragma once

#include <string>
#include <vector>

#include "core/Switches.h"

namespace glyphmint {

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// A rectangle in twips, in the same coordinates as the window's Top and Left.
struct TwipsArea {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};

// One monitor: its whole area, and its work area (what task bars and docks leave free).
struct ScreenArea {
  TwipsArea whole;
  TwipsArea work;
};

// What the settings load and save read and set on the main window. Places and sizes are
// in twips, of the window's outer frame, measured from the screen's top-left corner.
class SettingsWindow {
 public:
  virtual ~SettingsWindow() = default;

  virtual WindowState State() const = 0;
  virtual void SetState(WindowState state) = 0;
  virtual float Top() const = 0;
  virtual float Left() const = 0;
  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void SetTop(float twips) = 0;
  virtual void SetLeft(float twips) = 0;

  // False where the platform does not tell a program where its window is (Wayland): Top and
  // Left then say nothing of the window's real place.
  virtual bool PlaceKnown() const = 0;
  // Every monitor's areas, and the height of the window's title bar (the frame above its
  // client area, or an estimate of it): where a saved place can be reached and where the
  // window fits.
  virtual std::vector<ScreenArea> ScreenAreas() const = 0;
  virtual float TitleBarHeight() const = 0;

  // The primary monitor's work area in twips, its place on the desktop included; false when
  // there is no screen to ask, the output then left as it was.
  virtual bool WorkAreaTwips(TwipsArea& area) const = 0;

  // Setting the length text runs the length box's change rule.
  virtual std::string LengthText() const = 0;
  virtual void SetLengthText(const std::string& text) = 0;

  // chkU, chkL, chkN, chkM and the 32 mark switches; checking one runs its click rule.
  virtual const SwitchSet& Switches() const = 0;
};

}  // namespace glyphmint
