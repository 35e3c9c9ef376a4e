#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/LengthRule.h"
#include "settings/IniFile.h"

namespace glyphmint {

QString IniFilePath;
QString UserName;

namespace {

// The settings' keys (one section per user) and the texts of their values, for the load and
// the save alike; the save writes the keys in this order.
enum class Key { Window, Top, Left, Length, Upper, Lower, Number, Mark };
constexpr std::array<const char*, 8> kKeyNames = {"Window", "Top", "Left", "Length", "Upper", "Lower", "Number", "Mark"};
QLatin1String Name(Key key) { return QLatin1String(kKeyNames[static_cast<std::size_t>(key)]); }

constexpr std::array<std::pair<WindowState, const char*>, 3> kStateTexts = {
    {{WindowState::Normal, "Normal"}, {WindowState::Minimized, "Minimized"}, {WindowState::Maximized, "Maximized"}}};
QLatin1String StateText(WindowState state) {
  for (const auto& [s, text] : kStateTexts) {
    if (s == state) return QLatin1String(text);
  }
  return {};
}

constexpr const char* kOn = "On";
constexpr const char* kOff = "Off";

// The class switches and their keys.
constexpr std::array<std::pair<Key, CharSwitch* SwitchSet::*>, 3> kClassKeys = {
    {{Key::Upper, &SwitchSet::chkU}, {Key::Lower, &SwitchSet::chkL}, {Key::Number, &SwitchSet::chkN}}};

// A place in twips as decimal text: "." as separator whatever the locale, no exponent, and
// just as many digits as give the same number back ("600", "-15", "12.5").
QString PlaceText(float twips) {
  if (twips == 0) twips = 0;  // no "-0"
  std::array<char, 128> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), twips, std::chars_format::fixed);
  if (error != std::errc()) return {};
  return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// A saved place; nothing when the key is missing or its text is not a finite number.
std::optional<float> ReadPlace(const QString& saved) {
  const std::string text = saved.toStdString();
  const char* const last = text.data() + text.size();
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// How far two spans overlap; 0 when they do not.
float Overlap(float from, float length, float otherFrom, float otherLength) {
  return std::max(0.0f, std::min(from + length, otherFrom + otherLength) - std::max(from, otherFrom));
}

// Whether some part of the title bar of a window placed at top, left lies on a screen, so
// that the user can reach it and drag the window; a frame not yet known counts as one twip.
bool TitleBarReachable(const SettingsWindow& window, const std::vector<ScreenArea>& screens, float top, float left) {
  const float titleBar = std::max(window.TitleBarHeight(), 1.0f);
  // Without a screen to ask there is nothing to check against.
  if (screens.empty()) return true;
  return std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& s) {
    return Overlap(left, window.Width(), s.whole.left, s.whole.width) > 0 &&
           Overlap(top, titleBar, s.whole.top, s.whole.height) > 0;
  });
}

// Whether the point lies in some monitor's work area.
bool OnSomeWorkArea(const std::vector<ScreenArea>& screens, float top, float left) {
  return std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& s) {
    return left >= s.work.left && left < s.work.left + s.work.width && top >= s.work.top &&
           top < s.work.top + s.work.height;
  });
}

// The least move that brings the window inside the work area of the monitor it lies on most,
// along each direction in which it fits there, as window managers keep their own windows.
// Along a direction in which it does not fit, its top or left edge is moved into the work
// area where it lies before it, so that the title bar and the window's start stay in reach
// (a window centred on a monitor smaller than itself would have them off the screen).
void KeepInside(const SettingsWindow& window, const std::vector<ScreenArea>& screens, float& top, float& left) {
  const float width = window.Width();
  const float height = window.Height();
  const ScreenArea* most = nullptr;
  float mostShared = 0;
  for (const ScreenArea& s : screens) {
    const float shared = Overlap(left, width, s.whole.left, s.whole.width) * Overlap(top, height, s.whole.top, s.whole.height);
    if (shared > mostShared) {
      most = &s;
      mostShared = shared;
    }
  }
  if (most == nullptr) return;
  const TwipsArea& work = most->work;
  left = width <= work.width ? std::clamp(left, work.left, work.left + work.width - width) : std::max(left, work.left);
  top = height <= work.height ? std::clamp(top, work.top, work.top + work.height - height) : std::max(top, work.top);
}

QString OnOff(const CharSwitch* box) { return QLatin1String(box->Value() == kChecked ? kOn : kOff); }

}  // namespace

void PlaceWindow(SettingsWindow& window, const SavedPlace& saved) {
  TwipsArea area;
  window.WorkAreaTwips(area);

  if (saved.state == StateText(WindowState::Maximized)) {
    window.SetState(WindowState::Maximized);
  } else if (saved.state == StateText(WindowState::Minimized)) {
    window.SetState(WindowState::Minimized);
  } else if (saved.state == StateText(WindowState::Normal) || saved.state.isEmpty()) {
    window.SetState(WindowState::Normal);
    // The work area is the primary monitor's, wherever that lies among the monitors (on X11
    // places count from the corner of all monitors together, and the primary one need not
    // be at it).
    const std::vector<ScreenArea> screens = window.ScreenAreas();
    const float centredTop = area.top + (area.height - window.Height()) / 2;
    const float centredLeft = area.left + (area.width - window.Width()) / 2;
    float top = 0;
    float left = 0;
    if (saved.top && saved.left && OnSomeWorkArea(screens, *saved.top, *saved.left)) {
      // A place on any monitor that is there now, the primary one or another.
      top = *saved.top;
      left = *saved.left;
    } else {
      // A place beyond the work area, or none, centres the window in it.
      top = !saved.top || *saved.top > area.top + area.height ? centredTop : *saved.top;
      left = !saved.left || *saved.left > area.left + area.width ? centredLeft : *saved.left;
    }
    // A place whose title bar lies on no screen (a monitor since removed, a damaged file)
    // would leave the window out of the user's reach: it is centred as one beyond the work
    // area is.
    if (!TitleBarReachable(window, screens, top, left)) {
      top = centredTop;
      left = centredLeft;
    }
    // A window that fits on its monitor but lies partly off it (a scale or a monitor changed
    // since the place was saved) is moved inside; the normal end then writes that place.
    // Moved onto its monitor, the window may lie most on another one now: moved again until it
    // stays, so that the next start, which begins from the place written at this end, leaves
    // it where it is.
    for (std::size_t i = 0; i <= screens.size(); ++i) {
      const float wasTop = top;
      const float wasLeft = left;
      KeepInside(window, screens, top, left);
      if (top == wasTop && left == wasLeft) break;
    }
    window.SetTop(top);
    window.SetLeft(left);
  }
  // Any other state text leaves state and place as they are.
}

LoadedSection LoadSettings(SettingsWindow& window, FileCalls& calls) {
  // One read of the file, whatever the number of keys. Without a login name (a user id that
  // the password database does not know) no section can be told to be this user's: every
  // such user would share the section of the empty name.
  const std::optional<QByteArray> read = UserName.isEmpty() ? std::nullopt : ReadIniFile(IniFilePath, calls);
  const QByteArray file = read.value_or(QByteArray());
  const auto Read = [&file](Key key) { return IniValue(file, UserName, Name(key)); };

  const SavedPlace place{Read(Key::Window), ReadPlace(Read(Key::Top)), ReadPlace(Read(Key::Left))};
  PlaceWindow(window, place);

  // A length that is not a plain run of digits counts as none; the window keeps it in range.
  const std::string length = Read(Key::Length).toStdString();
  window.SetLengthText(IsDigitRun(length) ? length : kDefaultLengthText);

  // Only ever checks: "Off", "", "on" and the marks not named leave their boxes as they are.
  // Each check runs the box's click rule, which keeps the mark master in step.
  const SwitchSet& switches = window.Switches();
  for (const auto& [key, box] : kClassKeys) {
    if (Read(key) == QLatin1String(kOn)) (switches.*box)->SetValue(kChecked);
  }
  for (const QChar c : Read(Key::Mark)) {
    for (CharSwitch* mark : switches.chkMD) {
      if (QString::fromStdString(mark->Tag()) == c) {
        mark->SetValue(kChecked);
        break;
      }
    }
  }
  return {place, read.has_value()};
}

void SaveSettings(const SettingsWindow& window, const LoadedSection& loaded, FileCalls& calls) {
  // What the window shows after a load that could not read the file is no setting of the
  // user's: the section on the disk stays as it is.
  if (!loaded.known) return;
  // The keys in their order, written at the end in one go.
  IniPairs pairs;
  const auto Write = [&pairs](Key key, const QString& value) { pairs.emplace_back(Name(key), value); };

  const WindowState state = window.State();
  Write(Key::Window, StateText(state));
  if (state == WindowState::Normal) {
    // Only the normal state writes the place, so a maximized or minimized close keeps the
    // place of an earlier normal one. Where the platform does not tell the window's place,
    // the file keeps the place it has: a guess written there would move the window on the
    // next start on a platform that does.
    if (window.PlaceKnown()) {
      Write(Key::Top, PlaceText(window.Top()));
      Write(Key::Left, PlaceText(window.Left()));
    }
  }
  Write(Key::Length, QString::fromStdString(window.LengthText()));

  const SwitchSet& switches = window.Switches();
  for (const auto& [key, box] : kClassKeys) Write(key, OnOff(switches.*box));
  // The checked marks in index order, which is ascending character order; an empty value
  // when none is checked.
  QString marks;
  for (const CharSwitch* mark : switches.chkMD) {
    if (mark->Value() == kChecked) marks += QString::fromStdString(mark->Tag());
  }
  Write(Key::Mark, marks);

  // The status is not looked at: a failed write only means that this run's settings are lost.
  WriteIniStrings(IniFilePath, UserName, pairs, calls);
}

}  // namespace glyphmint
