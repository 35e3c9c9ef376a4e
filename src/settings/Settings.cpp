#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/LengthRule.h"
#include "settings/IniFile.h"

namespace glyphmint {

QString IniFilePath;
QString UserName;

namespace {

// The settings file as the last LoadSettings read it: one read per load, whatever the number
// of keys, and LoadPlace alone places the window again without reading the file.
QByteArray g_loaded;

QString Read(const char* key) { return IniValue(g_loaded, UserName, QLatin1String(key)); }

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
std::optional<float> ReadPlace(const char* key) {
  const std::string text = Read(key).toStdString();
  const char* const last = text.data() + text.size();
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whether some part of the title bar of a window placed at top, left lies on a screen, so
// that the user can reach it and drag the window; a frame not yet known counts as one twip.
bool TitleBarReachable(const SettingsWindow& window, float top, float left) {
  const float right = left + window.Width();
  const float bottom = top + std::max(window.TitleBarHeight(), 1.0f);
  const std::vector<TwipsArea> screens = window.ScreenAreas();
  // Without a screen to ask there is nothing to check against.
  if (screens.empty()) return true;
  return std::any_of(screens.begin(), screens.end(), [&](const TwipsArea& s) {
    return left < s.left + s.width && right > s.left && top < s.top + s.height && bottom > s.top;
  });
}

QString OnOff(const CharSwitch* box) { return QLatin1String(box->Value() == kChecked ? "On" : "Off"); }

}  // namespace

void LoadPlace(SettingsWindow& window) {
  float areaWidth = 0;
  float areaHeight = 0;
  window.WorkAreaTwips(areaWidth, areaHeight);

  const QString state = Read("Window");
  if (state == QLatin1String("Maximized")) {
    window.SetState(WindowState::Maximized);
  } else if (state == QLatin1String("Minimized")) {
    window.SetState(WindowState::Minimized);
  } else if (state == QLatin1String("Normal") || state.isEmpty()) {
    window.SetState(WindowState::Normal);
    // A place beyond the work area, or none, centres the window; the work area's own offset
    // is not added.
    const float centredTop = (areaHeight - window.Height()) / 2;
    const float centredLeft = (areaWidth - window.Width()) / 2;
    const std::optional<float> savedTop = ReadPlace("Top");
    const std::optional<float> savedLeft = ReadPlace("Left");
    float top = !savedTop || *savedTop > areaHeight ? centredTop : *savedTop;
    float left = !savedLeft || *savedLeft > areaWidth ? centredLeft : *savedLeft;
    // A place whose title bar lies on no screen (a monitor since removed, a damaged file)
    // would leave the window out of the user's reach: it is centred as one beyond the work
    // area is. Any other place is used as saved, partly off the screens included.
    if (!TitleBarReachable(window, top, left)) {
      top = centredTop;
      left = centredLeft;
    }
    window.SetTop(top);
    window.SetLeft(left);
  }
  // Any other state text leaves state and place as they are.
}

void LoadSettings(SettingsWindow& window, FileCalls& calls) {
  g_loaded = ReadIniFile(IniFilePath, calls);
  LoadPlace(window);

  // A length that is not a plain run of digits counts as none; the window keeps it in range.
  const std::string length = Read("Length").toStdString();
  window.SetLengthText(IsDigitRun(length) ? length : kDefaultLengthText);

  // Only ever checks: "Off", "", "on" and the marks not named leave their boxes as they are.
  // Each check runs the box's click rule, which keeps the mark master in step.
  const SwitchSet& switches = window.Switches();
  if (Read("Upper") == QLatin1String("On")) switches.chkU->SetValue(kChecked);
  if (Read("Lower") == QLatin1String("On")) switches.chkL->SetValue(kChecked);
  if (Read("Number") == QLatin1String("On")) switches.chkN->SetValue(kChecked);
  for (const QChar c : Read("Mark")) {
    for (CharSwitch* mark : switches.chkMD) {
      if (QString::fromStdString(mark->Tag()) == c) {
        mark->SetValue(kChecked);
        break;
      }
    }
  }
}

void SaveSettings(const SettingsWindow& window, FileCalls& calls) {
  // The keys in their order, written at the end in one go.
  IniPairs pairs;
  const auto Write = [&pairs](const char* key, const QString& value) {
    pairs.emplace_back(QLatin1String(key), value);
  };

  const WindowState state = window.State();
  if (state == WindowState::Maximized) {
    Write("Window", QLatin1String("Maximized"));
  } else if (state == WindowState::Minimized) {
    Write("Window", QLatin1String("Minimized"));
  } else {
    // Only the normal state writes the place, so a maximized or minimized close keeps the
    // place of an earlier normal one. Where the platform does not tell the window's place,
    // the file keeps the place it has: a guess written there would move the window on the
    // next start on a platform that does.
    Write("Window", QLatin1String("Normal"));
    if (window.PlaceKnown()) {
      Write("Top", PlaceText(window.Top()));
      Write("Left", PlaceText(window.Left()));
    }
  }
  Write("Length", QString::fromStdString(window.LengthText()));

  const SwitchSet& switches = window.Switches();
  Write("Upper", OnOff(switches.chkU));
  Write("Lower", OnOff(switches.chkL));
  Write("Number", OnOff(switches.chkN));
  // The checked marks in index order, which is ascending character order; an empty value
  // when none is checked.
  QString marks;
  for (const CharSwitch* mark : switches.chkMD) {
    if (mark->Value() == kChecked) marks += QString::fromStdString(mark->Tag());
  }
  Write("Mark", marks);

  // The status is not looked at: a failed write only means that this run's settings are lost.
  WriteIniStrings(IniFilePath, UserName, pairs, calls);
}

}  // namespace glyphmint
