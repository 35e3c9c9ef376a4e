// The window's place on Wayland, where the compositor tells a program nothing of it: the real
// program on a compositor of the test's own (weston, headless) keeps the saved place.
#include <signal.h>

#include <QFile>
#include <QProcessEnvironment>

#include "ProgramFixture.h"
#include "app/StartupValues.h"

namespace glyphmint::test {
namespace {

class WaylandPlace : public StartTest, public ::testing::WithParamInterface<bool> {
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

  QTemporaryDir compositorDir_;
  QProcess compositor_;
};

// A normal end (the user closes the window) and SIGTERM: both write the settings, but not a
// place that Wayland never told.
TEST_P(WaylandPlace, KeepsTheSavedPlaceAndWritesTheOtherKeys) {
  const bool byClose = GetParam();
  WriteSettingsFile("[" + glyphmint::LoginNameOf(geteuid()).toLocal8Bit() +
                    "]\r\nWindow=Normal\r\nTop=3000\r\nLeft=4500\r\nLength=9\r\n");
  QProcessEnvironment env;
  env.insert("QT_QPA_PLATFORM", "wayland");
  env.insert("WAYLAND_DISPLAY", SocketPath());
  env.insert("DISPLAY", "");
  // In the sanitizer build: Qt's Wayland platform and libwayland-client leave allocations of
  // their own at the end, which the leak check would report as the program's; the same code of
  // the program is leak-checked on every other platform.
  env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
  env.insert("QT_PLUGIN_PATH", QStringLiteral(USER_ACTIONS_PLUGIN_DIR));
  env.insert("QT_QPA_GENERIC_PLUGINS", "glyphmint-test-user");
  env.insert("GLYPHMINT_TEST_LOG", workDir_.filePath("user.log"));
  env.insert("GLYPHMINT_TEST_CLOSE", workDir_.filePath("close"));
  auto program = Start(CopyProgram(), runtime_.path(), env);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(workDir_.filePath("user.log")); }, kProcessTimeoutMs))
      << "the window did not show";
  if (byClose) {
    QFile close(workDir_.filePath("close"));
    ASSERT_TRUE(close.open(QIODevice::WriteOnly));
  } else {
    // processId() is 0 once the program has ended, and kill(0) would reach this test.
    ASSERT_GT(program->processId(), 0);
    ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  }
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  const QString section = glyphmint::LoginNameOf(geteuid());
  QFile settings(SettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray text = settings.readAll();
  EXPECT_TRUE(text.contains("\r\nTop=3000\r\nLeft=4500\r\n")) << text.constData();
  EXPECT_TRUE(text.contains("\r\nLength=9\r\n") && text.contains("\r\nUpper=On\r\n")) << text.constData();
}

INSTANTIATE_TEST_SUITE_P(Weston, WaylandPlace, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "NormalEnd" : "Terminated");
                         });

}  // namespace
}  // namespace glyphmint::test
