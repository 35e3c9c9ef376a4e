#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/LengthRule.h"
#include "core/Switches.h"
#include "settings/IniFile.h"
#include "support/Capabilities.h"
#include "support/FakeFiles.h"
#include "support/PlainSwitches.h"

namespace glyphmint {
namespace {

using test::PlainSwitches;

const std::string kExample =
    "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=8\r\nUpper=On\r\nLower=On\r\nNumber=On\r\n"
    "Mark=#%&-=_\r\n";

// The main window as the settings see it, on plain switches. Until LoadSettings runs it shows
// a place of its own, so that a place left alone can be told from one that was set.
class FakeWindow final : public SettingsWindow {
 public:
  WindowState State() const override { return state; }
  void SetState(WindowState value) override {
    state = value;
    ++stateSets;
  }
  float Top() const override { return top; }
  float Left() const override { return left; }
  float Width() const override { return width; }
  float Height() const override { return height; }
  void SetTop(float twips) override {
    top = twips;
    ++placeSets;
  }
  void SetLeft(float twips) override {
    left = twips;
    ++placeSets;
  }
  bool PlaceKnown() const override { return placeKnown; }
  std::vector<ScreenArea> ScreenAreas() const override { return screens; }
  float TitleBarHeight() const override { return titleBar; }
  bool WorkAreaTwips(TwipsArea& a) const override {
    if (!area) return false;
    a = *area;
    return true;
  }
  std::string LengthText() const override { return length; }
  // The length box runs its change rule on every text it is given.
  void SetLengthText(const std::string& text) override {
    lengthGiven.push_back(text);
    length = LengthBoxText(text, length);
  }
  const SwitchSet& Switches() const override { return switches.Set(); }

  // The indexes of the checked mark switches.
  std::set<int> CheckedMarks() {
    std::set<int> marks;
    for (int i = 0; i < kMarkCount; ++i) {
      if (switches.MD(i).Value() == kChecked) marks.insert(i);
    }
    return marks;
  }

  WindowState state = WindowState::Normal;
  float top = 111;
  float left = 222;
  float width = 4000;
  float height = 3000;
  // One screen, of which a dock at the right and a panel at the bottom take 600 twips each.
  std::optional<TwipsArea> area = TwipsArea{0, 0, 12000, 9000};  // nothing: no screen
  std::vector<ScreenArea> screens = {{{0, 0, 12600, 9600}, {0, 0, 12000, 9000}}};
  float titleBar = 300;
  bool placeKnown = true;
  std::string length;
  std::vector<std::string> lengthGiven;  // every text the box was given
  int stateSets = 0;
  int placeSets = 0;
  PlainSwitches switches;
};

// A section that a load has read.
const LoadedSection kKnown;

int MarkIndex(char tag) {
  for (int i = 0; i < kMarkCount; ++i) {
    if (kMarkTags[static_cast<std::size_t>(i)] == tag) return i;
  }
  return -1;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IniFilePath = dir_.filePath("Glyphmint.ini");
    UserName = "user";
  }
  void TearDown() override {
    IniFilePath.clear();
    UserName.clear();
  }
  void Put(const std::string& bytes) const {
    QFile file(IniFilePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::string Get() const {
    QFile file(IniFilePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(no file)");
  }
  QString Saved(const char* key) const { return ReadIniString(IniFilePath, UserName, key); }

  QTemporaryDir dir_;
};

TEST_F(SettingsTest, WithoutAFileTheWindowIsCentredWithLength8AndNothingChecked) {
  FakeWindow w;
  LoadSettings(w);
  EXPECT_EQ(w.state, WindowState::Normal);
  EXPECT_EQ(w.top, (9000 - 3000) / 2);
  EXPECT_EQ(w.left, (12000 - 4000) / 2);
  EXPECT_EQ(w.length, "8");
  EXPECT_FALSE(AnyClassChecked(w.switches.Set()));
  EXPECT_TRUE(w.CheckedMarks().empty());
  EXPECT_FALSE(QFile::exists(IniFilePath));
}

TEST_F(SettingsTest, AppliesTheSavedSectionAndDoesSoAgainOnAReload) {
  Put(kExample + "[other]\r\nTop=1\r\nLength=12\r\n");
  FakeWindow w;
  LoadSettings(w);
  const auto expectSaved = [&w] {
    EXPECT_EQ(w.state, WindowState::Normal);
    EXPECT_EQ(w.top, 600);
    EXPECT_EQ(w.left, 900);
    EXPECT_EQ(w.length, "8");
    EXPECT_EQ(w.switches.U().Value(), kChecked);
    EXPECT_EQ(w.switches.L().Value(), kChecked);
    EXPECT_EQ(w.switches.N().Value(), kChecked);
    EXPECT_EQ(w.CheckedMarks(),
              (std::set{MarkIndex('#'), MarkIndex('%'), MarkIndex('&'), MarkIndex('-'), MarkIndex('='), MarkIndex('_')}));
    EXPECT_EQ(w.switches.M().Value(), kMixed);
  };
  expectSaved();

  // What a create request finds when the user moved the window and cleared every box.
  w.top = 5;
  w.left = 5;
  w.SetLengthText("11");
  w.switches.U().Click();
  w.switches.L().Click();
  w.switches.N().Click();
  w.switches.M().SetValue(kCleared);
  ASSERT_FALSE(AnyClassChecked(w.switches.Set()));
  LoadSettings(w);
  expectSaved();
}

TEST_F(SettingsTest, WindowStatesAreComparedExactly) {
  const struct {
    const char* saved;
    std::optional<WindowState> set;  // nothing: state and place are left as they are
  } cases[] = {{"Maximized", WindowState::Maximized},
               {"Minimized", WindowState::Minimized},
               {"maximized", std::nullopt},
               {"Hidden", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    Put("[user]\r\nWindow=" + std::string(c.saved) + "\r\nTop=600\r\nLeft=900\r\nLength=20\r\nUpper=On\r\n");
    FakeWindow w;
    w.state = WindowState::Minimized;  // so that leaving the state alone shows
    LoadSettings(w);
    EXPECT_EQ(w.state, c.set.value_or(WindowState::Minimized));
    EXPECT_EQ(w.stateSets, c.set ? 1 : 0);
    // Top and Left belong to the normal state only.
    EXPECT_EQ(w.placeSets, 0);
    EXPECT_EQ(w.top, 111);
    EXPECT_EQ(w.left, 222);
    // The rest of the section applies all the same.
    EXPECT_EQ(w.length, "12");
    EXPECT_EQ(w.switches.U().Value(), kChecked);
  }
}

// A saved place on any monitor's work area is used as saved. Otherwise it is used unless it
// lies beyond the primary monitor's work area, is no number, or would put the window's title
// bar on no screen, where the user could not reach it to move it; then the window is centred
// in that work area. A window that fits on the monitor it lies on most but lies partly off its
// work area is moved inside, as little as it takes.
TEST_F(SettingsTest, ASavedPlaceIsUsedWhereItsTitleBarCanBeReachedElseCentred) {
  // Work area 12000 x 9000 of a screen 12600 x 9600; window 4000 x 3000, its title bar 300
  // high: centred at top 3000, left 4000. A second screen lies left of the first; others right
  // of it, one of them too small for the window.
  const ScreenArea first{{0, 0, 12600, 9600}, {0, 0, 12000, 9000}};
  const ScreenArea leftOfIt{{-9600, 0, 9600, 7200}, {-9600, 0, 9600, 7200}};
  const ScreenArea rightOfIt{{12600, 0, 12600, 9600}, {12600, 0, 12600, 9600}};
  const ScreenArea small{{12600, 0, 3000, 2000}, {12600, 0, 3000, 2000}};
  // The primary monitor right of the other one, its work area at 12600, 0.
  const ScreenArea primaryRight{{12600, 0, 12600, 9600}, {12600, 0, 12000, 9000}};
  const ScreenArea otherLeft{{0, 0, 12600, 9600}, {0, 0, 12600, 9600}};
  // A monitor right of the first just as large as the window.
  const ScreenArea windowSized{{12600, 0, 4000, 3000}, {12600, 0, 4000, 3000}};
  const std::optional<std::string> none;
  const struct {
    std::optional<std::string> top, left;  // nothing: key missing
    float expectedTop, expectedLeft;
    std::vector<ScreenArea> screens;
    float titleBar = 300;
    bool workArea = true;   // false: no screen to ask for one
    bool windowKey = true;  // "Window=Normal" saved; without it the state is normal too
    std::optional<TwipsArea> primaryArea = std::nullopt;  // the work area, where not the first screen's
  } cases[] = {
      {none, none, 3000, 4000, {first}},
      {"", "", 3000, 4000, {first}},
      {"9001", "12001", 3000, 4000, {first}},
      {"9000", "12000", 6000, 8000, {first}},  // on the dock and the panel: moved off them
      {"-15", "-3999", 0, 0, {first}},         // partly off the screen: moved onto it
      {"0", "12.5", 0, 12.5f, {first}},
      {"8000", "7999", 6000, 7999, {first}},   // over the panel only
      {"abc", "12,5", 3000, 4000, {first}},
      {"nan", "inf", 3000, 4000, {first}},
      {"1 2", "+5", 3000, 4000, {first}},
      {"-30000", "-30000", 3000, 4000, {first}},
      {"-300", "900", 3000, 4000, {first}},  // just above the screen
      {"-299", "900", 0, 900, {first}},      // its last twip on the screen
      {"600", "-4000", 3000, 4000, {first}},  // just left of the screen
      {"600", "-3999", 600, 0, {first}},
      {"600", "-5000", 600, -5000, {first, leftOfIt}},
      {"600", "-2000", 600, 0, {first, leftOfIt}},  // mostly on the first screen: moved onto it
      {"600", "-3000", 600, -4000, {first, leftOfIt}},  // mostly on the second: moved onto that
      // On a monitor right of the primary one (beyond its work area): as saved, or moved inside.
      {"600", "14000", 600, 14000, {first, rightOfIt}},
      {"600", "24000", 600, 21200, {first, rightOfIt}},
      {"600", "14000", 600, 4000, {first}},  // that monitor removed: beyond the work area
      // Larger than the monitor it lies on most: left where it is, except that its top and left
      // edges are brought onto that monitor's work area (a centred one would lie before them).
      {"100", "12700", 100, 12700, {first, small}},
      {"-200", "-100", 0, 0, {{{0, 0, 3000, 2000}, {0, 0, 3000, 2000}}}, 300, true, true, TwipsArea{0, 0, 3000, 2000}},
      {none, none, 0, 0, {{{0, 0, 3000, 2000}, {0, 0, 3000, 2000}}}, 300, true, true, TwipsArea{0, 0, 3000, 2000}},
      // Brought onto a small primary monitor, it lies most on the large one beside it: moved
      // onto that one at once, where the next start would move it.
      {none, none, 0, 2000, {{{0, 0, 2000, 1000}, {0, 0, 2000, 1000}}, {{2000, 0, 12600, 9600}, {2000, 0, 12600, 9600}}},
       300, true, true, TwipsArea{0, 0, 2000, 1000}},
      {"0", "2000", 0, 2000, {{{0, 0, 2000, 1000}, {0, 0, 2000, 1000}}, {{2000, 0, 12600, 9600}, {2000, 0, 12600, 9600}}},
       300, true, true, TwipsArea{0, 0, 2000, 1000}},
      // Just as large as the monitor it lies on most: moved onto it whole.
      {"600", "13000", 0, 12600, {first, windowSized}},
      // The primary monitor right of the other one: centred on it, a place on either used.
      {none, none, 3000, 16600, {otherLeft, primaryRight}, 300, true, true, TwipsArea{12600, 0, 12000, 9000}},
      {"600", "15000", 600, 15000, {otherLeft, primaryRight}, 300, true, true, TwipsArea{12600, 0, 12000, 9000}},
      {"600", "900", 600, 900, {otherLeft, primaryRight}, 300, true, true, TwipsArea{12600, 0, 12000, 9000}},
      {"600", "24601", 600, 16600, {otherLeft, primaryRight}, 300, true, true, TwipsArea{12600, 0, 12000, 9000}},
      {"600", "-5000", 3000, 4000, {first}},              // that screen removed
      {"7200", "-5000", 3000, 4000, {first, leftOfIt}},   // below the second screen
      {"-1", "900", 3000, 4000, {first}, 0},              // no title bar: its top twip counts
      {"0", "900", 0, 900, {first}, 0},
      // Without a work area or a screen only places of zero or less are used.
      {"", "", -1500, -2000, {}, 300, false, false},
      {"5", "5", -1500, -2000, {}, 300, false, false},
      {"0", "0", 0, 0, {}, 300, false, false},
      {"-20", "-20", -20, -20, {}, 300, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top.value_or("(none)") + " / " + c.left.value_or("(none)") + " on " +
                 std::to_string(c.screens.size()) + (c.workArea ? "" : ", no work area"));
    std::string file = c.windowKey ? "[user]\r\nWindow=Normal\r\n" : "[user]\r\n";
    if (c.top) file += "Top=" + *c.top + "\r\n";
    if (c.left) file += "Left=" + *c.left + "\r\n";
    Put(file);
    FakeWindow w;
    w.screens = c.screens;
    w.titleBar = c.titleBar;
    if (c.primaryArea) w.area = c.primaryArea;
    if (!c.workArea) w.area.reset();
    LoadSettings(w);
    EXPECT_EQ(w.state, WindowState::Normal);
    EXPECT_EQ(w.top, c.expectedTop);
    EXPECT_EQ(w.left, c.expectedLeft);
  }
}

TEST_F(SettingsTest, TheSavedLengthIsGivenToTheLengthBoxOrElse8) {
  const struct {
    std::optional<std::string> saved;
    const char* given;
  } cases[] = {{"20", "20"}, {"3", "3"},         {"07", "07"}, {"", "8"},  {std::nullopt, "8"},
               {"abc", "8"}, {"-3", "8"},         {"+7", "8"},  {" 9 ", "9"}, {"１０", "8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved.value_or("(none)"));
    Put(c.saved ? "[user]\r\nLength=" + *c.saved + "\r\n" : "[user]\r\n");
    FakeWindow w;
    LoadSettings(w);
    EXPECT_EQ(w.lengthGiven, std::vector<std::string>{c.given});
  }
}

TEST_F(SettingsTest, LoadingOnlyEverChecksBoxes) {
  Put("[user]\r\nUpper=on\r\nLower=ON\r\nNumber=Off\r\nMark=!\r\n");
  FakeWindow w;
  w.switches.N().Click();
  w.switches.MD(31).Click();
  LoadSettings(w);
  EXPECT_EQ(w.switches.U().Value(), kCleared);
  EXPECT_EQ(w.switches.L().Value(), kCleared);
  EXPECT_EQ(w.switches.N().Value(), kChecked);
  EXPECT_EQ(w.CheckedMarks(), (std::set{0, 31}));
  EXPECT_EQ(w.switches.M().Value(), kMixed);
}

TEST_F(SettingsTest, MarkCharactersCheckTheirBoxes) {
  std::string all;
  std::set<int> allIndexes;
  for (int i = 0; i < kMarkCount; ++i) {
    all += kMarkTags[static_cast<std::size_t>(i)];
    allIndexes.insert(i);
  }
  const struct {
    std::string saved;
    std::set<int> checked;
    std::int16_t master;
  } cases[] = {
      {"!~", {0, 31}, kMixed},
      {"aZ9 !!", {0}, kMixed},
      {"\"", {MarkIndex('"')}, kMixed},
      {"xyz", {}, kCleared},
      {all, allIndexes, kChecked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    Put("[user]\r\nMark=" + c.saved + "\r\n");
    FakeWindow w;
    LoadSettings(w);
    EXPECT_EQ(w.CheckedMarks(), c.checked);
    EXPECT_EQ(w.switches.M().Value(), c.master);
  }
}

TEST_F(SettingsTest, SavesTheKeysInTheirOrder) {
  FakeWindow w;
  w.top = 600;
  w.left = 900;
  w.length = "8";
  w.switches.U().Click();
  w.switches.L().Click();
  w.switches.N().Click();
  for (const char tag : std::string("#%&-=_")) w.switches.MD(MarkIndex(tag)).Click();
  SaveSettings(w, kKnown);
  EXPECT_EQ(Get(), kExample);

  // "On" is the checked value only; no checked mark writes an empty "Mark".
  w.switches.U().SetValue(kMixed);
  w.switches.M().SetValue(kCleared);
  w.length.clear();
  SaveSettings(w, kKnown);
  EXPECT_EQ(Get(),
            "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=\r\nUpper=Off\r\nLower=On\r\nNumber=On\r\n"
            "Mark=\r\n");
}

TEST_F(SettingsTest, PlacesAreWrittenAsPlainDecimalsWhateverTheLocale) {
  const QLocale oldDefault;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    float place;
    const char* text;
  } cases[] = {{600, "600"}, {-15, "-15"}, {12.5f, "12.5"}, {0.1f, "0.1"}, {-0.0f, "0"}, {1e7f, "10000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FakeWindow w;
    w.top = c.place;
    w.left = c.place;
    SaveSettings(w, kKnown);
    EXPECT_EQ(Saved("Top"), c.text);
    EXPECT_EQ(Saved("Left"), c.text);
    FakeWindow back;
    const TwipsArea everywhere{-1e9f, -1e9f, 2e9f, 2e9f};
    back.area = everywhere;
    back.screens = {{everywhere, everywhere}};
    LoadSettings(back);
    EXPECT_EQ(back.top, c.place);
    EXPECT_EQ(back.left, c.place);
  }
  QLocale::setDefault(oldDefault);
}

TEST_F(SettingsTest, AMaximizedOrMinimizedSaveKeepsTheOlderPlace) {
  for (const WindowState state : {WindowState::Maximized, WindowState::Minimized}) {
    Put(kExample);
    FakeWindow w;
    w.state = state;
    w.top = 1;
    w.left = 2;
    SaveSettings(w, kKnown);
    EXPECT_EQ(Saved("Window"), state == WindowState::Maximized ? "Maximized" : "Minimized");
    EXPECT_EQ(Saved("Top"), "600");
    EXPECT_EQ(Saved("Left"), "900");

    w.state = WindowState::Normal;
    SaveSettings(w, kKnown);
    EXPECT_EQ(Saved("Window"), "Normal");
    EXPECT_EQ(Saved("Top"), "1");
    EXPECT_EQ(Saved("Left"), "2");
  }
}

// Where the platform does not tell the window's place (Wayland), what the window reports is
// no place: the file keeps the saved one, or none, and every other key is written as usual.
TEST_F(SettingsTest, APlaceThePlatformDoesNotTellIsNotWritten) {
  for (const std::string& before : {kExample, std::string("[user]\r\nLength=8\r\n")}) {
    SCOPED_TRACE(before);
    Put(before);
    FakeWindow w;
    w.placeKnown = false;
    w.top = -450;
    w.left = -45;
    w.length = "11";
    w.switches.N().Click();
    SaveSettings(w, kKnown);
    EXPECT_EQ(Saved("Top"), before == kExample ? "600" : "");
    EXPECT_EQ(Saved("Left"), before == kExample ? "900" : "");
    EXPECT_EQ(Saved("Window"), "Normal");
    EXPECT_EQ(Saved("Length"), "11");
    EXPECT_EQ(Saved("Upper"), "Off");
    EXPECT_EQ(Saved("Number"), "On");
    EXPECT_EQ(Get().find("Top="), before == kExample ? Get().find("Top=600") : std::string::npos);
  }
}

TEST_F(SettingsTest, AllMarksComeBackWithTheMasterChecked) {
  FakeWindow first;
  first.switches.M().Click();
  ASSERT_EQ(first.CheckedMarks().size(), static_cast<std::size_t>(kMarkCount));
  SaveSettings(first, kKnown);
  EXPECT_EQ(Saved("Mark"), "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");

  FakeWindow next;
  LoadSettings(next);
  EXPECT_EQ(next.CheckedMarks().size(), static_cast<std::size_t>(kMarkCount));
  EXPECT_EQ(next.switches.M().Value(), kChecked);
}

TEST_F(SettingsTest, AFileEditedByHandIsReadAndKeptOnTheNextSave) {
  // A first run's file, then edited the way users do: capitals, blanks around "=", comments
  // and a section of another program.
  const std::string head = "; settings of another program\r\n[Other]\r\nWindow=Maximized\r\nMark=!\r\n\r\n";
  Put(head +
      "[USER]\r\n  WINDOW = Normal\r\nTOP = 1200\r\nleft=\t1500\r\nLength = 10\r\nUPPER=On\r\nLower = Off\r\n"
      "number=On\r\nMARK = !~\r\n; end\r\n");
  FakeWindow w;
  LoadSettings(w);
  EXPECT_EQ(w.state, WindowState::Normal);
  EXPECT_EQ(w.top, 1200);
  EXPECT_EQ(w.left, 1500);
  EXPECT_EQ(w.length, "10");
  EXPECT_EQ(w.switches.U().Value(), kChecked);
  EXPECT_EQ(w.switches.L().Value(), kCleared);
  EXPECT_EQ(w.switches.N().Value(), kChecked);
  EXPECT_EQ(w.CheckedMarks(), (std::set{0, 31}));

  w.length = "11";
  w.switches.L().Click();
  SaveSettings(w, kKnown);
  EXPECT_EQ(Get(), head +
                       "[USER]\r\nWINDOW=Normal\r\nTOP=1200\r\nleft=1500\r\nLength=11\r\nUPPER=On\r\nLower=On\r\n"
                       "number=On\r\nMARK=!~\r\n; end\r\n");
}

// A close writes the whole section in one locked read and one write, which leaves the bytes that
// the keys written one by one in their order would leave.
TEST_F(SettingsTest, OneSaveIsOneWriteWithTheBytesOfWritesKeyByKey) {
  const struct {
    const char* what;
    std::optional<std::string> before;  // nothing: no file
    WindowState state;
  } cases[] = {
      {"no file", std::nullopt, WindowState::Normal},
      {"a first run's file among other users' sections",
       "[nobody]\r\nWindow=Normal\r\nLength=9\r\n\r\n" + kExample + "[other]\r\nMark=!\r\n", WindowState::Normal},
      {"keys edited by hand, in another order, some missing",
       "; note\r\n[USER]\r\nmark = ~\r\n\r\nLENGTH=5\r\n; end\r\n[x]\r\nTop=1\r\n", WindowState::Normal},
      {"a CR at the end", "[other]\r\nUpper=On\r", WindowState::Normal},
      {"maximized: the place stays", kExample, WindowState::Maximized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(IniFilePath);
    if (c.before) Put(*c.before);
    FakeWindow w;
    w.state = c.state;
    w.top = 1200;
    w.left = -15;
    w.length = "11";
    w.switches.L().Click();
    w.switches.MD(0).Click();
    w.switches.MD(31).Click();

    // The same keys written one by one into a copy.
    const QString byKeys = dir_.filePath("by-keys.ini");
    QFile::remove(byKeys);
    if (c.before) {
      ASSERT_TRUE(QFile::copy(IniFilePath, byKeys));
    }
    std::vector<std::pair<const char*, const char*>> keys = {{"Window", "Maximized"}};
    if (c.state == WindowState::Normal) keys = {{"Window", "Normal"}, {"Top", "1200"}, {"Left", "-15"}};
    keys.insert(keys.end(), {{"Length", "11"}, {"Upper", "Off"}, {"Lower", "On"}, {"Number", "Off"}, {"Mark", "!~"}});
    for (const auto& [key, value] : keys) ASSERT_EQ(WriteIniString(byKeys, UserName, key, value), 0);
    QFile expected(byKeys);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));

    test::FakeFiles files;
    SaveSettings(w, kKnown, files);
    EXPECT_EQ(Get(), expected.readAll().toStdString());
    EXPECT_EQ(files.Count(test::FakeFiles::Call::kLock), 1);
    // Without CAP_SYS_ADMIN the user's own file is written in place.
    EXPECT_EQ(files.Count(test::FakeFiles::Call::kRename), test::SeesEveryAttribute() ? 1 : 0);
    EXPECT_EQ(files.Count(test::FakeFiles::Call::kSync), 1);
  }
}

// A load that could not read the file knows nothing of the user's section: the window shows
// what a missing file gives, and the close writes nothing, so that every section keeps its
// bytes. A missing file or section, and a lease given up within the wait, are known.
TEST_F(SettingsTest, ALoadThatCouldNotReadTheFileLetsTheCloseWriteNothing) {
  const std::string others = "[other]\r\nWindow=Maximized\r\nMark=!\r\n";
  const std::string users =
      "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=11\r\nUpper=On\r\nLower=Off\r\nNumber=Off\r\n"
      "Mark=~\r\n";
  const std::string saved = others + users;
  const std::string savedWith12 =
      others +
      "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=12\r\nUpper=On\r\nLower=Off\r\nNumber=Off\r\n"
      "Mark=~\r\n";
  using Call = test::FakeFiles::Call;
  // A lease whose holder takes longer than the load waits: every open is refused meanwhile.
  const std::deque<int> leaseKeptPastTheWait(100000, EWOULDBLOCK);
  const struct {
    const char* what;
    std::optional<std::string> before;  // nothing: no file
    std::function<void(test::FakeFiles&)> load;  // makes the load's calls fail
    bool reload;  // a first load that read the file, then the failing one (a create request's)
    bool known;
    std::optional<std::string> after;
  } cases[] = {
      {"a read that fails (EIO)", saved, [](test::FakeFiles& f) { f.Fail(Call::kReadAt, 1, EIO); }, false, false,
       saved},
      {"a read that fails after the first bytes", saved, [](test::FakeFiles& f) { f.Fail(Call::kReadAt, 2, EIO); },
       false, false, saved},
      {"a lease kept past the wait", saved, [&](test::FakeFiles& f) { f.Script(Call::kOpen, leaseKeptPastTheWait); },
       false, false, saved},
      {"a reload that fails", saved, [](test::FakeFiles& f) { f.Fail(Call::kReadAt, 1, EIO); }, true, false, saved},
      {"a lease given up within the wait", saved,
       [](test::FakeFiles& f) { f.Script(Call::kOpen, std::deque<int>(20, EWOULDBLOCK)); }, false, true, savedWith12},
      {"no file", std::nullopt, {}, false, true, "[user]\r\nWindow=Normal\r\nTop=3000\r\nLeft=4000\r\nLength=12\r\n"
       "Upper=Off\r\nLower=Off\r\nNumber=Off\r\nMark=\r\n"},
      {"no section", others, {}, false, true, others +
       "[user]\r\nWindow=Normal\r\nTop=3000\r\nLeft=4000\r\nLength=12\r\nUpper=Off\r\nLower=Off\r\nNumber=Off\r\n"
       "Mark=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(IniFilePath);
    if (c.before) Put(*c.before);
    FakeWindow w;
    if (c.reload) {
      ASSERT_TRUE(LoadSettings(w).known);
      w.SetLengthText("5");
    }
    test::FakeFiles failing;
    if (c.load) c.load(failing);
    const LoadedSection loaded = LoadSettings(w, failing);
    EXPECT_EQ(loaded.known, c.known);
    if (!c.known && !c.reload) {
      // The window shows what a missing file gives.
      EXPECT_EQ(w.state, WindowState::Normal);
      EXPECT_EQ(w.top, 3000);
      EXPECT_EQ(w.left, 4000);
      EXPECT_EQ(w.length, "8");
      EXPECT_FALSE(AnyClassChecked(w.switches.Set()));
    }
    w.length = "12";
    SaveSettings(w, loaded);
    EXPECT_EQ(Get(), c.after.value_or("(no file)"));
  }
}

// A user id that the password database does not know has no login name, and so no section of
// its own: the one of the empty name may be another such user's. The window shows what a
// missing file gives, and the close writes nothing.
TEST_F(SettingsTest, AUserWithoutALoginNameReadsAndWritesNoSection) {
  const std::string saved = "[]\r\nWindow=Normal\r\nLength=11\r\nUpper=On\r\nLower=Off\r\nNumber=Off\r\nMark=~\r\n";
  Put(saved);
  UserName.clear();
  FakeWindow w;
  const LoadedSection loaded = LoadSettings(w);
  EXPECT_FALSE(loaded.known);
  EXPECT_EQ(w.length, "8");
  EXPECT_FALSE(AnyClassChecked(w.switches.Set()));
  w.length = "12";
  SaveSettings(w, loaded);
  EXPECT_EQ(Get(), saved);
}

// The place is worked out again once the window manager has framed the window, from the
// place the load read; the file is read by the load only.
TEST_F(SettingsTest, TheFileIsReadOncePerLoad) {
  Put(kExample);
  test::FakeFiles files;
  FakeWindow w;
  const SavedPlace saved = LoadSettings(w, files).place;
  EXPECT_EQ(files.Count(test::FakeFiles::Call::kOpen), 1);
  EXPECT_EQ(w.top, 600);

  Put("[user]\r\nTop=10\r\nLeft=20\r\n");
  w.top = w.left = 5;
  PlaceWindow(w, saved);
  EXPECT_EQ(files.Count(test::FakeFiles::Call::kOpen), 1);
  EXPECT_EQ(w.top, 600);
  EXPECT_EQ(w.left, 900);

  // A load from the generator reads the file again.
  LoadSettings(w, files);
  EXPECT_EQ(files.Count(test::FakeFiles::Call::kOpen), 2);
  EXPECT_EQ(w.top, 10);
}

}  // namespace
}  // namespace glyphmint
