// The X server goes away under the running program (the display's session ends, the server
// crashes): Qt then ends the process itself, and the program still writes its settings and
// leaves neither its lock nor its socket behind.
#include <fcntl.h>

#include <QFile>
#include <QProcessEnvironment>
#include <csignal>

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
    if (server_.state() != QProcess::NotRunning) TerminateServer(server_);
  }

  // The program started on the test's server with a password made and not saved: the end
  // still asks nothing, as there is no screen to ask on.
  std::unique_ptr<QProcess> StartWithUnsavedPassword() {
    WriteSettingsFile("[" + glyphmint::LoginNameOf(geteuid()).toLocal8Bit() + "]\r\nWindow=Normal\r\nLength=9\r\n");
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
    EXPECT_EQ(WaitForLine(*program, "clicked"), "clicked cmdCreate") << "the window did not show";
    EXPECT_TRUE(WaitUntilListening(runtime_.path(), display_));
    return program;
  }

  void EndServer() {
    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished());
  }

  // The program ended as Qt ends it for a display that has gone, its settings written and its
  // lock and socket removed.
  void ExpectEndedWithSettingsWritten(QProcess& program) {
    ASSERT_TRUE(WaitUntilFinished(program)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    QFile settings(SettingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("\r\nLength=9\r\n") && text.contains("\r\nUpper=On\r\n")) << text.constData();
    EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
  }

  QProcess server_;
  QString display_;
};

TEST_F(DisplayLoss, TheSettingsAreWrittenAndTheInstanceFilesRemoved) {
  auto program = StartWithUnsavedPassword();
  ASSERT_FALSE(HasFailure());
  EndServer();
  ExpectEndedWithSettingsWritten(*program);
}

// The lock and socket go only once the settings are written: a next start that found no
// instance would otherwise read the settings from before this run, and its own end would
// write those back over this one's.
TEST_F(DisplayLoss, TheInstanceFilesStayUntilTheSettingsAreWritten) {
  auto program = StartWithUnsavedPassword();
  ASSERT_FALSE(HasFailure());
  // A read lease on the settings file holds up the program's open for writing (it tries again
  // for a while) and tells the test when that open comes: its break is then pending. The
  // lease's signal is ignored; the test asks for the lease's state instead.
  const auto oldSigio = std::signal(SIGIO, SIG_IGN);
  const int fd = ::open(QFile::encodeName(SettingsPath()).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fcntl(fd, F_SETLEASE, F_RDLCK), 0) << std::strerror(errno);
  EndServer();
  const bool writing = QTest::qWaitFor([&] { return ::fcntl(fd, F_GETLEASE) == F_UNLCK; }, kProcessTimeoutMs);
  const QString whileWriting = test::EveryEntryOf(runtime_.path()).join(u' ');
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  std::signal(SIGIO, oldSigio);
  ASSERT_TRUE(writing) << "the program did not open its settings for writing";
  EXPECT_EQ(whileWriting, InstanceBaseName(display_) + ".lock " + InstanceBaseName(display_) + ".socket")
      << "the lock or socket went before the settings were written";
  ExpectEndedWithSettingsWritten(*program);
}

}  // namespace
}  // namespace glyphmint::test
