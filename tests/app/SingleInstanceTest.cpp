// Start-up with one instance per user, tested with copies of the real program.
#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <ostream>
#include <vector>

namespace glyphmint {
namespace {

constexpr int kProcessTimeoutMs = 20000;

// Names of the files in a folder that were opened, created, changed or moved in while it was
// watched.
class FolderWatch {
 public:
  explicit FolderWatch(const QString& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(dir).constData(),
                                IN_OPEN | IN_CREATE | IN_MODIFY | IN_MOVED_TO),
              0);
  }
  ~FolderWatch() { close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Saw(const QString& name) {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (const char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) seen_ << QFile::decodeName(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return seen_.contains(name);
  }

 private:
  int fd_;
  QStringList seen_;
};

// Every test gets a runtime directory of its own (mode 0700, as QTemporaryDir makes it), for
// itself and for the programs it starts, so that it never meets a real running instance or
// another test.
class StartTest : public ::testing::Test {
 protected:
  static constexpr const char* kSettingsName = "Other Name.ini";

  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid() && programDir_.isValid() && workDir_.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }

  // A copy of the real program under another name in a folder of its own: its settings
  // file is that folder's "Other Name.ini".
  QString CopyProgram() {
    const QString copy = programDir_.filePath("Other Name");
    if (!QFile::exists(copy)) {
      EXPECT_TRUE(QFile::copy(QStringLiteral(GLYPHMINT_EXECUTABLE), copy));
    }
    return copy;
  }

  void WriteSettingsFile() {
    QFile file(programDir_.filePath(kSettingsName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write("[root]\r\nWindow=0\r\nLength=9\r\n"), 0);
  }

  // Started from another working folder, so that a path taken from it would show.
  std::unique_ptr<QProcess> Start(const QString& program, const QString& runtimeDir) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(workDir_.path());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, {});
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // Runs the event loop (the running instance answers from it) until the process ends.
  static bool WaitUntilFinished(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                           kProcessTimeoutMs);
  }

  static void Stop(QProcess& process) {
    process.kill();
    process.waitForFinished();
  }

  QTemporaryDir runtime_;
  QTemporaryDir programDir_;
  QTemporaryDir workDir_;
};

TEST_F(StartTest, FirstStartUsesTheSettingsFileNamedAfterItsExecutable) {
  WriteSettingsFile();
  FolderWatch watch(programDir_.path());
  auto first = Start(CopyProgram(), runtime_.path());
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.Saw(kSettingsName); }, kProcessTimeoutMs));
  Stop(*first);
}

struct SecondStartCase {
  const char* name;
  Qt::WindowState mainState;
  bool modalOpen;  // an about box over the main window
  Qt::WindowState mainStateAfter;
  bool settingsFileThere;  // the second start's settings file exists beforehand
  bool lockFileOld;        // the running instance's lock file was last written long ago
};

void PrintTo(const SecondStartCase& c, std::ostream* os) { *os << c.name; }

class SecondStart : public StartTest, public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(SecondStart, BringsTheRunningInstanceForwardAndEndsWithoutTouchingSettings) {
  const SecondStartCase& c = GetParam();
  InstanceGuard guard;
  ASSERT_TRUE(guard.TryBecomePrimary());

  QWidget main;
  main.show();
  main.setWindowState(c.mainState);
  guard.SetMainWindow(&main);
  QDialog about(&main);
  if (c.modalOpen) {
    about.setWindowModality(Qt::ApplicationModal);
    about.show();
  }
  // Another window of this process holds the focus; under a modal box only that box's own
  // windows can.
  QWidget other(c.modalOpen ? &about : nullptr, Qt::Window);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QWidget* expectedActive = c.modalOpen ? static_cast<QWidget*>(&about) : &main;
  ASSERT_FALSE(expectedActive->isActiveWindow());
  ASSERT_TRUE(main.windowState() & c.mainState);

  if (c.lockFileOld) {
    QFile lock(guard.LockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
  }
  const QString program = CopyProgram();
  if (c.settingsFileThere) WriteSettingsFile();
  const QStringList filesBefore = QDir(programDir_.path()).entryList(QDir::Files);
  FolderWatch watch(programDir_.path());

  auto second = Start(program, runtime_.path());
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);

  EXPECT_TRUE(QTest::qWaitForWindowActive(expectedActive));
  EXPECT_EQ(main.windowState(), c.mainStateAfter);

  EXPECT_FALSE(watch.Saw(kSettingsName)) << "the settings file was touched";
  EXPECT_EQ(QDir(programDir_.path()).entryList(QDir::Files), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondStart,
    ::testing::Values(
        SecondStartCase{"MinimizedMainWindow", Qt::WindowMinimized, false, Qt::WindowNoState,
                        true, false},
        SecondStartCase{"MaximizedMainWindow", Qt::WindowMaximized, false, Qt::WindowNoState,
                        false, false},
        // The about box comes forward; the main window behind it is only brought back
        // from minimized, so that the box does not stay out of sight.
        SecondStartCase{"AboutBoxOverMaximizedMainWindow", Qt::WindowMaximized, true,
                        Qt::WindowMaximized, false, false},
        SecondStartCase{"AboutBoxOverMinimizedMainWindow", Qt::WindowMinimized, true,
                        Qt::WindowNoState, true, false},
        SecondStartCase{"LockFileAnHourOld", Qt::WindowMinimized, false, Qt::WindowNoState,
                        false, true}),
    [](const ::testing::TestParamInfo<SecondStartCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(StartTest, CrashedInstanceNeitherBlocksAStartNorLeavesItsSocketInTheWay) {
  InstanceGuard guard;
  auto crashed = Start(CopyProgram(), runtime_.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(guard.ServerPath()); },
                              kProcessTimeoutMs));
  Stop(*crashed);
  ASSERT_TRUE(QFile::exists(guard.LockPath()));

  ASSERT_TRUE(guard.TryBecomePrimary());
  QLocalSocket client;
  client.connectToServer(guard.ServerPath());
  EXPECT_TRUE(client.waitForConnected(5000));

  // The socket only lets its owner in.
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(guard.ServerPath()).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
}

struct BadPayload {
  const char* name;
  QByteArray bytes;
};

void PrintTo(const BadPayload& p, std::ostream* os) { *os << p.name; }

class BadClient : public StartTest, public ::testing::WithParamInterface<BadPayload> {};

TEST_P(BadClient, IsDroppedWithoutEffectAndTheNextRequestStillWorks) {
  InstanceGuard guard;
  ASSERT_TRUE(guard.TryBecomePrimary());
  QWidget main;
  main.showMinimized();
  guard.SetMainWindow(&main);

  QLocalSocket bad;
  bad.connectToServer(guard.ServerPath());
  ASSERT_TRUE(bad.waitForConnected(5000));
  bad.write(GetParam().bytes);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bad.state() == QLocalSocket::UnconnectedState; },
                              5000));
  EXPECT_TRUE(bad.readAll().isEmpty());
  EXPECT_TRUE(main.isMinimized());

  QLocalSocket good;
  good.connectToServer(guard.ServerPath());
  ASSERT_TRUE(good.waitForConnected(5000));
  good.write("raise\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isMinimized(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, BadClient,
    ::testing::Values(BadPayload{"Silent", {}}, BadPayload{"UnfinishedRequest", "rai"},
                      BadPayload{"Garbage", "hello\n"},
                      BadPayload{"RequestWithMore", "raise\nraise\n"},
                      BadPayload{"Flood", QByteArray(4096, 'r')}),
    [](const ::testing::TestParamInfo<BadPayload>& param) {
      return std::string(param.param.name);
    });

TEST_F(StartTest, StartsAtTheSameMomentLeaveOneInstancePerUser) {
  // Each runtime directory stands for one user.
  QTemporaryDir otherUser;
  ASSERT_TRUE(otherUser.isValid());
  const QString program = CopyProgram();
  const QString users[] = {runtime_.path(), otherUser.path()};
  constexpr int kStartsPerUser = 4;
  std::vector<std::unique_ptr<QProcess>> starts[2];
  for (int i = 0; i < kStartsPerUser; ++i) {
    for (int u = 0; u < 2; ++u) starts[u].push_back(Start(program, users[u]));
  }

  const auto running = [&](int u) {
    int n = 0;
    for (const auto& p : starts[u]) n += p->state() != QProcess::NotRunning;
    return n;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return running(0) + running(1) <= 2; }, kProcessTimeoutMs));
  for (int u = 0; u < 2; ++u) {
    EXPECT_EQ(running(u), 1) << "user " << u;
    for (const auto& p : starts[u]) {
      if (p->state() == QProcess::NotRunning) {
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
      } else {
        Stop(*p);
      }
    }
  }
}

}  // namespace
}  // namespace glyphmint
