// A saved place out of the user's reach, on a real X server (the one session_tests runs on):
// the real program centres the window whose title bar would lie on no screen, and moves one
// that lies partly off the screen onto it.
#include <QProcessEnvironment>

#include "ProgramFixture.h"
#include "app/SettingsLocation.h"
#include "settings/IniFile.h"

namespace glyphmint::test {
namespace {

struct SavedPlace {
  const char* name;
  const char* top;
  const char* left;
  // The place written at the end; none: centred, well inside the 1280 x 1024 screen (19200 x
  // 15360 twips at 96 dpi).
  const char* endTop = nullptr;
  const char* endLeft = nullptr;
};

void PrintTo(const SavedPlace& p, std::ostream* os) { *os << p.name; }

class X11Place : public StartTest, public ::testing::WithParamInterface<SavedPlace> {};

// The place the window had is what the normal end writes.
TEST_P(X11Place, AWindowOutOfReachIsCentred) {
  const SavedPlace& p = GetParam();
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs on an X server (xvfb-run)";
  const QString section = glyphmint::LoginNameOf(geteuid());
  WriteSettingsFile("[" + section.toLocal8Bit() + "]\r\nWindow=Normal\r\nTop=" + p.top + "\r\nLeft=" + p.left + "\r\n");
  QProcessEnvironment env = ScriptedUser(QStringLiteral("await:close;close"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  env.insert("SESSION_MANAGER", "");
  auto program = Start(CopyProgram(), runtime_.path(), env);
  ASSERT_TRUE(WaitForLine(*program, "started").startsWith("started")) << "the window did not show";
  ASSERT_NO_FATAL_FAILURE(PressExit());
  ASSERT_TRUE(WaitUntilFinished(*program));
  ASSERT_EQ(program->exitCode(), 0);

  const QString top = ReadIniString(SettingsPath(), section, QStringLiteral("Top"));
  const QString left = ReadIniString(SettingsPath(), section, QStringLiteral("Left"));
  if (p.endTop != nullptr) {
    EXPECT_EQ(top, QLatin1String(p.endTop));
    EXPECT_EQ(left, QLatin1String(p.endLeft));
  } else {
    bool numbers = false;
    const float t = top.toFloat(&numbers);
    ASSERT_TRUE(numbers) << top.toStdString();
    const float l = left.toFloat(&numbers);
    ASSERT_TRUE(numbers) << left.toStdString();
    EXPECT_TRUE(t > 1500 && t < 15360 - 1500) << t;
    EXPECT_TRUE(l > 1500 && l < 19200 - 1500) << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Xvfb, X11Place,
                         ::testing::Values(SavedPlace{"FarAboveAndLeft", "-30000", "-30000"},
                                           SavedPlace{"JustAboveTheScreen", "-6000", "1500"},
                                           SavedPlace{"PartlyOffTheScreen", "-150", "-3000", "0", "0"},
                                           SavedPlace{"OnTheScreen", "150", "3000", "150", "3000"}),
                         [](const ::testing::TestParamInfo<SavedPlace>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace glyphmint::test
