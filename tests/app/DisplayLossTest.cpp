// The X server goes away under the running program (the display's session ends, the server
// crashes): Qt then ends the process itself, and the program still writes its settings and
// leaves neither its lock nor its socket behind.
#include <QFile>
#include <QProcessEnvironment>

#include "ProgramFixture.h"
#include "app/SettingsLocation.h"

namespace glyphmint::test {
namespace {

class DisplayLoss : public StartTest {
 protected:
  void SetUp() override {
    StartTest::SetUp();
    // An X server of the test's own, on a display number the server picks and tells.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server_.waitForStarted()) << "Xvfb did not start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.canReadLine(); }, kProcessTimeoutMs)) << "Xvfb names no display";
    display_ = u':' + QString::fromLatin1(server_.readLine().trimmed());
  }
  void TearDown() override {
    if (server_.state() != QProcess::NotRunning) Stop(server_);
  }

  QProcess server_;
  QString display_;
};

TEST_F(DisplayLoss, TheSettingsAreWrittenAndTheInstanceFilesRemoved) {
  WriteSettingsFile("[" + glyphmint::LoginNameOf(geteuid()).toLocal8Bit() + "]\r\nWindow=Normal\r\nLength=9\r\n");
  // A password made and not saved: the end still asks nothing, as there is no screen to ask on.
  QProcessEnvironment env = ScriptedUser(QStringLiteral("click:cmdCreate;wait"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", display_);
  env.insert("SESSION_MANAGER", "");
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  // In the sanitizer build: Qt's exit() from inside the event loop leaves the application and
  // its windows undestroyed, which the leak check would report; the program's normal ends are
  // leak-checked elsewhere.
  env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
  auto program = Start(CopyProgram(), runtime_.path(), env);
  ASSERT_EQ(WaitForLine(*program, "clicked"), "clicked cmdCreate") << "the window did not show";
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));

  server_.terminate();
  ASSERT_TRUE(server_.waitForFinished());
  ASSERT_TRUE(WaitUntilFinished(*program)) << "the program did not end";
  // Qt's own status for a display that has gone.
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 1);
  QFile settings(SettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray text = settings.readAll();
  EXPECT_TRUE(text.contains("\r\nLength=9\r\n") && text.contains("\r\nUpper=On\r\n")) << text.constData();
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
}

}  // namespace
}  // namespace glyphmint::test
