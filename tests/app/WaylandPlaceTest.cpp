// The window's place on Wayland, where the compositor tells a program nothing of it: the real
// program on a compositor of the test's own (weston, headless) keeps the saved place.
#include <signal.h>

#include <QFile>
#include <QProcessEnvironment>

#include "ProgramFixture.h"
#include "app/SettingsLocation.h"

namespace glyphmint::test {
namespace {

class Weston : public StartTest {
 protected:
  void SetUp() override {
    StartTest::SetUp();
    ASSERT_TRUE(compositorDir_.isValid());
    compositor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    compositor_.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", compositorDir_.path());
    compositor_.setProcessEnvironment(env);
    compositor_.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"),
                                                 QStringLiteral("--socket=wayland-test"), QStringLiteral("--idle-time=0"),
                                                 QStringLiteral("--log=") + compositorDir_.filePath("weston.log")});
    ASSERT_TRUE(compositor_.waitForStarted()) << "weston did not start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(SocketPath()); }, kProcessTimeoutMs))
        << "weston does not listen";
  }
  void TearDown() override {
    compositor_.terminate();
    if (!compositor_.waitForFinished()) Stop(compositor_);
  }

  QString SocketPath() const { return compositorDir_.filePath("wayland-test"); }

  // The real program on the compositor, with the settings given, its window on the screen; it
  // closes the window when the user presses Exit.
  std::unique_ptr<QProcess> StartOnWeston(const QByteArray& settings,
                                          const QString& steps = QStringLiteral("await:close;close")) {
    WriteSettingsFile("[" + glyphmint::LoginNameOf(geteuid()).toLocal8Bit() + "]\r\n" + settings);
    QProcessEnvironment env = ScriptedUser(steps);
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("WAYLAND_DISPLAY", SocketPath());
    env.insert("DISPLAY", "");
    // In the sanitizer build: Qt's Wayland platform and libwayland-client leave allocations of
    // their own at the end, which the leak check would report as the program's; the same code
    // of the program is leak-checked on every other platform.
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    auto program = Start(CopyProgram(), runtime_.path(), env);
    EXPECT_TRUE(WaitForLine(*program, "started").startsWith("started")) << "the window did not show";
    return program;
  }

  // The program ended by itself, status 0, and wrote its settings.
  QByteArray SettingsAfterOrderlyEnd(QProcess& program) {
    EXPECT_TRUE(WaitUntilFinished(program)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
    QFile settings(SettingsPath());
    EXPECT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("\r\nLength=9\r\n") && text.contains("\r\nUpper=On\r\n")) << text.constData();
    return text;
  }

  QTemporaryDir compositorDir_;
  QProcess compositor_;
};

class WaylandPlace : public Weston, public ::testing::WithParamInterface<bool> {};

// A normal end (the user closes the window) and SIGTERM: both write the settings, but not a
// place that Wayland never told.
TEST_P(WaylandPlace, KeepsTheSavedPlaceAndWritesTheOtherKeys) {
  const bool byClose = GetParam();
  auto program = StartOnWeston("Window=Normal\r\nTop=3000\r\nLeft=4500\r\nLength=9\r\n");
  if (byClose) {
    ASSERT_NO_FATAL_FAILURE(PressExit());
  } else {
    // processId() is 0 once the program has ended, and kill(0) would reach this test.
    ASSERT_GT(program->processId(), 0);
    ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  }
  const QByteArray text = SettingsAfterOrderlyEnd(*program);
  EXPECT_TRUE(text.contains("\r\nTop=3000\r\nLeft=4500\r\n")) << text.constData();
}

// A window maximized by the settings (as a run on X11 may leave them) cannot take the size of
// a maximized window on Wayland, as its size is fixed: it opens in the normal state instead of
// being ended by the compositor at once, and the saved place stays.
TEST_F(Weston, AMaximizedWindowOfTheSettingsOpensNormal) {
  auto program = StartOnWeston("Window=Maximized\r\nTop=3000\r\nLeft=4500\r\nLength=9\r\n");
  ASSERT_NO_FATAL_FAILURE(PressExit());
  const QByteArray text = SettingsAfterOrderlyEnd(*program);
  EXPECT_TRUE(text.contains("\r\nWindow=Normal\r\nTop=3000\r\nLeft=4500\r\nLength=9\r\n")) << text.constData();
}

// A maximize request for this window of fixed size, as the title bar's button of Qt's own
// decoration sends it and as the program's own call would: weston ends a client whose window
// does not take the size of its maximized state. The program survives it, the window is back
// in the normal state at its own size, and a normal end then writes the settings.
class WaylandMaximize : public Weston, public ::testing::WithParamInterface<const char*> {};

TEST_P(WaylandMaximize, LeavesTheWindowNormalAndTheProgramRunning) {
  auto program = StartOnWeston("Window=Normal\r\nTop=3000\r\nLeft=4500\r\nLength=9\r\n",
                               QStringLiteral("place;limits;%1;await:settled;place;limits;await:close;close").arg(GetParam()));
  const QList<QByteArray> before = WaitForLine(*program, "place ").split(' ');
  ASSERT_EQ(before.size(), 5);
  const QByteArray limits = WaitForLine(*program, "limits ");
  const QList<QByteArray> fixed = limits.split(' ');
  ASSERT_EQ(fixed.size(), 5);
  ASSERT_EQ(fixed.mid(1, 2), fixed.mid(3, 2)) << "the window's size is not fixed: " << limits.constData();
  ASSERT_TRUE(WaitForLine(*program, "state maximized").startsWith("state maximized"))
      << "the compositor never maximized the window (is the request still sent?)";
  ASSERT_TRUE(WaitForLine(*program, "state normal").startsWith("state normal"))
      << "the window did not come back to the normal state; exit code " << program->exitCode();
  ASSERT_NO_FATAL_FAILURE(GoAhead(QStringLiteral("settled")));
  const QList<QByteArray> after = WaitForLine(*program, "place ").split(' ');
  ASSERT_EQ(after.size(), 5);
  EXPECT_EQ(after.mid(3), before.mid(3)) << "the window's size changed";
  EXPECT_EQ(WaitForLine(*program, "limits "), limits) << "the window's size is no longer fixed";
  ASSERT_NO_FATAL_FAILURE(PressExit());
  const QByteArray text = SettingsAfterOrderlyEnd(*program);
  EXPECT_TRUE(text.contains("\r\nWindow=Normal\r\n")) << text.constData();
}

INSTANTIATE_TEST_SUITE_P(Weston, WaylandMaximize, ::testing::Values("maximize", "maximize:widget"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(std::string_view(param.param) == "maximize" ? "ByTheTitleBar" : "ByTheProgram");
                         });

// The about box and the message boxes have a fixed size too: the question at Exit with an
// unsaved password, asked to be maximized, stays and is answered, and the program ends in
// order; the about box likewise, the program then ended by SIGTERM.
struct ModalCase {
  const char* name;
  const char* steps;
  bool answered;  // the box is answered (OK) after the request; otherwise SIGTERM ends the program
  friend void PrintTo(const ModalCase& modalCase, std::ostream* os) { *os << modalCase.name; }
};

class WaylandMaximizeModal : public Weston, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(WaylandMaximizeModal, LeavesTheWindowNormalAndTheProgramRunning) {
  auto program = StartOnWeston("Window=Normal\r\nTop=3000\r\nLeft=4500\r\nLength=9\r\n",
                               QString::fromUtf8(GetParam().steps));
  ASSERT_TRUE(WaitForLine(*program, "state maximized").startsWith("state maximized"))
      << "the compositor never maximized the window";
  ASSERT_TRUE(WaitForLine(*program, "state normal").startsWith("state normal"))
      << "the window did not come back to the normal state; exit code " << program->exitCode();
  if (GetParam().answered) {
    ASSERT_NO_FATAL_FAILURE(GoAhead(QStringLiteral("settled")));
  } else {
    ASSERT_GT(program->processId(), 0);
    ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  }
  SettingsAfterOrderlyEnd(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Weston, WaylandMaximizeModal,
    ::testing::Values(ModalCase{"AboutBox", "click:cmdAbout;maximize:modal;wait", false},
                      ModalCase{"QuestionAtExit", "click:cmdCreate;close;maximize:modal;await:settled;answer:OK", true}),
    [](const ::testing::TestParamInfo<ModalCase>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Weston, WaylandPlace, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "NormalEnd" : "Terminated");
                         });

}  // namespace
}  // namespace glyphmint::test
