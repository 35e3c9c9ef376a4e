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
#include <QElapsedTimer>
#include <QSysInfo>
#include <QWidget>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <ostream>
#include <vector>

#include "ProgramFixture.h"

namespace glyphmint {
namespace {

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

using test::kProcessTimeoutMs;
using test::StartTest;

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
                      BadPayload{"Flood", QByteArray(4096, 'r')},
                      BadPayload{"EmptyId", "raise DESKTOP_STARTUP_ID=\n"},
                      BadPayload{"FieldWithoutValue", "raise XDG_ACTIVATION_TOKEN\n"},
                      BadPayload{"IdTooLong", "raise DESKTOP_STARTUP_ID=" + QByteArray(600, 'x') + "\n"},
                      BadPayload{"TwoSpaces", "raise  DESKTOP_STARTUP_ID=a\n"}),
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


// The request of every start of this version, and the plain one of earlier versions, bring the
// window forward and are answered.
TEST_F(StartTest, RequestsWithAndWithoutActivationIdsBringTheWindowForward) {
  InstanceGuard guard;
  ASSERT_TRUE(guard.TryBecomePrimary());
  QWidget main;
  guard.SetMainWindow(&main);
  const QByteArray requests[] = {
      "raise\n",
      "raise DESKTOP_STARTUP_ID=launcher-1234_TIME5678\n",
      "raise XDG_ACTIVATION_TOKEN=0f3c9a1e-5b7d\n",
      "raise DESKTOP_STARTUP_ID=a_TIME1 XDG_ACTIVATION_TOKEN=b=c\n",
      "raise SOME_LATER_FIELD=x DESKTOP_STARTUP_ID=a\n",
  };
  for (const QByteArray& request : requests) {
    main.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMinimized(); }, 5000));
    // The instance answers from this thread's event loop, so the request goes from another.
    QByteArray answer;
    std::atomic<bool> answered{false};
    std::thread asker([&] {
      answer = test::Ask(guard.FolderPath(), request);
      answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, 10000));
    asker.join();
    EXPECT_FALSE(main.isMinimized()) << request.constData();
    EXPECT_EQ(answer, "ok\n") << request.constData();
  }
}

TEST(RequestLine, CarriesTheLaunchersIdsAndReadsBack) {
  const struct {
    ActivationIds ids;
    QByteArray line;
  } cases[] = {
      {{}, "raise\n"},
      {{"host-42_TIME1234", {}}, "raise DESKTOP_STARTUP_ID=host-42_TIME1234\n"},
      {{{}, "tok=="}, "raise XDG_ACTIVATION_TOKEN=tok==\n"},
      {{"s", "t"}, "raise DESKTOP_STARTUP_ID=s XDG_ACTIVATION_TOKEN=t\n"},
      // What could not travel is left out.
      {{"with space", "t"}, "raise XDG_ACTIVATION_TOKEN=t\n"},
      {{QByteArray(kMaxIdLength + 1, 'x'), {}}, "raise\n"},
  };
  for (const auto& c : cases) {
    const QByteArray line = RequestLine(c.ids);
    EXPECT_EQ(line, c.line);
    const std::optional<ActivationIds> back = ParseRequestLine(line.chopped(1));
    ASSERT_TRUE(back.has_value()) << line.constData();
    EXPECT_EQ(RequestLine(*back), line);
  }
}

TEST(ActivationIdsFromEnvironment, TakesTheLaunchersValuesThatCanTravel) {
  qputenv("DESKTOP_STARTUP_ID", "kde-launch_TIME99");
  qputenv("XDG_ACTIVATION_TOKEN", "a\nb");
  const ActivationIds ids = ActivationIdsFromEnvironment();
  EXPECT_EQ(ids.startupId, "kde-launch_TIME99");
  EXPECT_TRUE(ids.activationToken.isEmpty());
  qunsetenv("DESKTOP_STARTUP_ID");
  qunsetenv("XDG_ACTIVATION_TOKEN");
}

// A flood of connections neither wedges the running instance nor uses up its descriptors;
// afterwards a real second start still hands over.
TEST_F(StartTest, FloodOfConnectionsLeavesTheInstanceBoundedAndReachable) {
  const QString program = CopyProgram();
  auto first = Start(program, runtime_.path());
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  QTest::qWait(300);
  const int before = test::DescriptorCount(first->processId());

  constexpr int kConnections = 5000;
  constexpr int kHeldAtOnce = 400;
  std::deque<int> held;
  int during = 0;
  for (int i = 0; i < kConnections; ++i) {
    const int fd = test::ConnectTo(runtime_.path(), test::InstanceBaseName() + QStringLiteral(".socket"));
    if (fd >= 0) held.push_back(fd);
    if (held.size() > kHeldAtOnce) {
      ::close(held.front());
      held.pop_front();
    }
    if (i == kConnections / 2) during = test::DescriptorCount(first->processId());
  }
  for (const int fd : held) ::close(fd);
  EXPECT_LE(during, before + InstanceGuard::kMaxClients) << "before: " << before;
  EXPECT_TRUE(QTest::qWaitFor([&] { return test::DescriptorCount(first->processId()) <= before; }, 5000))
      << "after: " << test::DescriptorCount(first->processId()) << ", before: " << before;

  auto second = Start(program, runtime_.path());
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << "the second start could not hand over";
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(test::Ask(runtime_.path(), "raise\n"), "ok\n");
  Stop(*first);
}

// A runtime folder that is not this user's private one is never used: the guard goes to a
// private folder in the user's cache folder, and two starts still make one window.
struct FolderCase {
  const char* name;
  // Makes the runtime folder in base and returns its path; empty for none.
  QString (*make)(const QString& base);
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

QString MakeFolder(const QString& path, mode_t mode, uid_t owner) {
  EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
  return path;
}

constexpr uid_t kOtherUser = 65534;

class ForeignRuntimeFolder : public StartTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ForeignRuntimeFolder, IsPassedOverForAPrivateFolderAndOneWindowRuns) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  // Qt's own stand-in for a missing runtime folder, taken by another user beforehand.
  MakeFolder(base.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(qgetenv("USER"))), 0700, kOtherUser);
  MakeFolder(base.filePath(QStringLiteral("runtime-root")), 0700, kOtherUser);
  const QString runtime = GetParam().make(base.path());
  QProcessEnvironment env;
  env.insert("TMPDIR", base.path());
  const QString program = CopyProgram();

  auto first = Start(program, runtime, env);
  const QString own = cache_.filePath(QStringLiteral("Glyphmint-runtime-") + QSysInfo::machineHostName());
  ASSERT_TRUE(WaitUntilListening(own));
  auto second = Start(program, runtime, env);
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);

  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  if (!runtime.isEmpty()) {
    EXPECT_TRUE(QDir(runtime).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).isEmpty());
  }
  Stop(*first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignRuntimeFolder,
    ::testing::Values(
        FolderCase{"Unset", [](const QString&) { return QString(); }},
        FolderCase{"OwnedByAnotherUser",
                   [](const QString& base) { return MakeFolder(base + QStringLiteral("/run"), 0700, kOtherUser); }},
        FolderCase{"OpenToEveryone",
                   [](const QString& base) { return MakeFolder(base + QStringLiteral("/run"), 01777, ::geteuid()); }},
        FolderCase{"SymbolicLink",
                   [](const QString& base) {
                     const QString target = MakeFolder(base + QStringLiteral("/elsewhere"), 0700, ::geteuid());
                     EXPECT_TRUE(QFile::link(target, base + QStringLiteral("/run")));
                     return QString(base + QStringLiteral("/run"));
                   }}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

// The socket's address does not grow with the runtime folder's path.
TEST_F(StartTest, LongRuntimeFolderPathStillHandsOver) {
  QString runtime = runtime_.path();
  while (runtime.size() < 150) runtime += QStringLiteral("/runtime-folder-with-a-long-name");
  runtime.truncate(150);
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
  ASSERT_EQ(QFile::encodeName(runtime).size(), 150);
  const QString program = CopyProgram();

  auto first = Start(program, runtime);
  ASSERT_TRUE(WaitUntilListening(runtime));
  QElapsedTimer clock;
  clock.start();
  auto second = Start(program, runtime);
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_LT(clock.elapsed(), 2500) << "the second start waited for an instance it could not reach";
  EXPECT_EQ(test::Ask(runtime, "raise\n"), "ok\n");
  Stop(*first);
}

}  // namespace
}  // namespace glyphmint
