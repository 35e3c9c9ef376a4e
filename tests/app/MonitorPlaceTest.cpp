// The window's first place over monitor layouts, through the real program on an X server of
// the test's own whose monitors xrandr sets: a saved place on any monitor that is there comes
// back, centring is on the primary monitor wherever that lies, and a window that fits on its
// monitor but lies partly off it is moved inside. The place the window then has is what the
// normal end writes. Each layout with and without a window manager (openbox, as for the window
// manager test), which frames the window and keeps it in its own work area.
#include <xcb/xcb.h>

#include <QProcessEnvironment>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>
#include <QStandardPaths>

#include "ProgramFixture.h"
#include "app/SettingsLocation.h"
#include "settings/IniFile.h"

namespace glyphmint::test {
namespace {

// A monitor in the X screen's pixels; the one marked primary is the primary monitor.
struct Monitor {
  int x, y, width, height;
  bool primary = false;
};

// Where the window ends along one direction, on the monitor given by index.
enum class End { kSaved, kCentred, kFarEdge, kNearEdge };

struct MonitorCase {
  const char* name;
  const char* screen;             // the X screen's size
  std::vector<Monitor> monitors;  // none: the X screen is the one monitor
  const char* scale;              // QT_SCALE_FACTOR, or nullptr
  const char* top;                // saved, or nullptr for none
  const char* left;
  int monitor;  // the monitor the window ends on
  End acrossEnd, downEnd;
};

void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }

// Whether a window manager runs on the display: it has put its check window on the root.
bool WindowManagerRunsOn(const QString& display) {
  xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
  bool runs = false;
  if (xcb_connection_has_error(c) == 0) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* reply =
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      runs = reply != nullptr && xcb_get_property_value_length(reply) == 4;
      std::free(reply);
    }
    std::free(atom);
  }
  xcb_disconnect(c);
  return runs;
}

constexpr int kTwipsPerPixel = 15;  // at 96 dots per inch

class MonitorPlace : public StartTest, public ::testing::WithParamInterface<std::tuple<MonitorCase, bool>> {
 protected:
  void SetUp() override {
    StartTest::SetUp();
    xrandr_ = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
    if (xrandr_.isEmpty()) GTEST_SKIP() << "xrandr is not installed (x11-xserver-utils)";
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x24").arg(QLatin1String(Case().screen)), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    ASSERT_TRUE(server_.waitForStarted()) << "Xvfb did not start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.canReadLine(); }, kProcessTimeoutMs)) << "Xvfb names no display";
    display_ = u':' + QString::fromLatin1(server_.readLine().trimmed());
    int n = 0;
    for (const Monitor& m : Case().monitors) {
      // The first monitor takes the screen's one output, so that the others are monitors of
      // their own; the primary one is marked with "*".
      const QString name = (m.primary ? QStringLiteral("*M%1") : QStringLiteral("M%1")).arg(n);
      // Millimetres for 96 dots per inch.
      const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                   .arg(m.width).arg(m.width * 254 / 960).arg(m.height).arg(m.height * 254 / 960)
                                   .arg(m.x).arg(m.y);
      ASSERT_EQ(QProcess::execute(xrandr_, {QStringLiteral("-d"), display_, QStringLiteral("--setmonitor"), name, geometry,
                                            n == 0 ? QStringLiteral("screen") : QStringLiteral("none")}),
                0);
      ++n;
    }
    if (std::get<1>(GetParam())) {
      if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) GTEST_SKIP() << "openbox is not installed";
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("DISPLAY", display_);
      env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
      manager_.setProcessEnvironment(env);
      manager_.setStandardOutputFile(QProcess::nullDevice());
      manager_.setStandardErrorFile(QProcess::nullDevice());
      manager_.start(QStringLiteral("openbox"), {});
      ASSERT_TRUE(QTest::qWaitFor([&] { return WindowManagerRunsOn(display_); }, kProcessTimeoutMs))
          << "openbox did not start";
    }
  }
  void TearDown() override {
    if (manager_.state() != QProcess::NotRunning) Stop(manager_);
    if (server_.state() != QProcess::NotRunning) TerminateServer(server_);
  }

  static const MonitorCase& Case() { return std::get<0>(GetParam()); }

  QString xrandr_;
  QProcess server_;
  QProcess manager_;
  QString display_;
};

// The window's frame as the plugin printed it: x, y, width, height.
std::array<int, 4> FrameOf(const QByteArray& line) {
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() != 5) return {};
  return {parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()};
}

TEST_P(MonitorPlace, TheWindowEndsWhereItsMonitorsLetItBeSeen) {
  const MonitorCase& c = Case();
  const QString section = glyphmint::LoginNameOf(geteuid());
  QByteArray file = "[" + section.toLocal8Bit() + "]\r\nWindow=Normal\r\n";
  if (c.top != nullptr) file += QByteArray("Top=") + c.top + "\r\nLeft=" + c.left + "\r\n";
  WriteSettingsFile(file);
  QProcessEnvironment env = ScriptedUser(QStringLiteral("await:close;place;close"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", display_);
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  env.insert("SESSION_MANAGER", "");
  if (c.scale != nullptr) env.insert("QT_SCALE_FACTOR", QString::fromLatin1(c.scale));
  auto program = Start(CopyProgram(), runtime_.path(), env);
  ASSERT_TRUE(WaitForLine(*program, "started").startsWith("started")) << "the window did not show";
  ASSERT_NO_FATAL_FAILURE(PressExit());
  const QByteArray placeLine = WaitForLine(*program, "place");
  ASSERT_TRUE(WaitUntilFinished(*program));
  ASSERT_EQ(program->exitCode(), 0);
  const auto [x, y, width, height] = FrameOf(placeLine);
  ASSERT_GT(width, 0) << placeLine.constData();

  // The monitor in the window's pixels (the scale's logical ones).
  const int scale = c.scale != nullptr ? QByteArray(c.scale).toInt() : 1;
  Monitor m = c.monitors.empty() ? Monitor{0, 0, 1280, 1024} : c.monitors[static_cast<std::size_t>(c.monitor)];
  m = {m.x / scale, m.y / scale, m.width / scale, m.height / scale};
  const auto expected = [](End end, const char* saved, int from, int length, int size) {
    switch (end) {
      case End::kSaved: return QByteArray(saved).toInt() / kTwipsPerPixel;
      case End::kCentred: return from + (length - size) / 2;
      case End::kFarEdge: return from + length - size;
      case End::kNearEdge: return from;
    }
    return -1;
  };
  EXPECT_NEAR(x, expected(c.acrossEnd, c.left, m.x, m.width, width), 1) << placeLine.constData();
  EXPECT_NEAR(y, expected(c.downEnd, c.top, m.y, m.height, height), 1) << placeLine.constData();
  // The place the window then has is what is written.
  EXPECT_EQ(ReadIniString(SettingsPath(), section, QStringLiteral("Left")).toInt(), x * kTwipsPerPixel);
  EXPECT_EQ(ReadIniString(SettingsPath(), section, QStringLiteral("Top")).toInt(), y * kTwipsPerPixel);
}

const Monitor kLeft{0, 0, 1280, 1024};
const Monitor kRight{1280, 0, 1280, 1024};
const Monitor kPrimaryLeft{0, 0, 1280, 1024, true};
const Monitor kPrimaryRight{1280, 0, 1280, 1024, true};
const Monitor kSmall{0, 0, 200, 150, true};

INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorPlace,
    ::testing::Combine(::testing::Values(
        // A laptop right of its external monitor, the laptop's the primary one.
        MonitorCase{"PrimaryRightSavedOnIt", "2560x1024", {kLeft, kPrimaryRight}, nullptr, "3000", "22500", 1,
                    End::kSaved, End::kSaved},
        MonitorCase{"PrimaryRightNoPlace", "2560x1024", {kLeft, kPrimaryRight}, nullptr, nullptr, nullptr, 1,
                    End::kCentred, End::kCentred},
        MonitorCase{"PrimaryRightSavedOnTheOther", "2560x1024", {kLeft, kPrimaryRight}, nullptr, "3000", "1500", 0,
                    End::kSaved, End::kSaved},
        // The primary monitor on the left, the window saved on the one right of it.
        MonitorCase{"PrimaryLeftSavedOnTheOther", "2560x1024", {kPrimaryLeft, kRight}, nullptr, "3000", "22500", 1,
                    End::kSaved, End::kSaved},
        MonitorCase{"PrimaryLeftPartlyOffTheOther", "2560x1024", {kPrimaryLeft, kRight}, nullptr, "3000", "36000", 1,
                    End::kFarEdge, End::kSaved},
        // That monitor gone: beyond the work area, centred across it.
        MonitorCase{"TheOtherGone", "1280x1024", {}, nullptr, "3000", "22500", 0, End::kCentred, End::kSaved},
        // Partly off the bottom right corner of the one monitor.
        MonitorCase{"PartlyOffTheCorner", "1280x1024", {}, nullptr, "14000", "17000", 0, End::kFarEdge, End::kFarEdge},
        // Saved at scale 1 near the corner, opened at scale 2 (the screen is 640 x 512 then).
        MonitorCase{"ScaleDoubled", "1280x1024", {}, "2", "5655", "7320", 0, End::kFarEdge, End::kFarEdge},
        // A monitor smaller than the window: centred there, its title bar would lie above the
        // screen; its top left corner is on the monitor instead.
        MonitorCase{"LargerThanTheMonitor", "1280x1024", {kSmall}, nullptr, nullptr, nullptr, 0, End::kNearEdge,
                    End::kNearEdge},
        MonitorCase{"LargerThanTheMonitorPartlyOff", "1280x1024", {kSmall}, nullptr, "-200", "-100", 0, End::kNearEdge,
                    End::kNearEdge}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<MonitorCase, bool>>& param) {
      return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "WithWindowManager" : "");
    });

}  // namespace
}  // namespace glyphmint::test
