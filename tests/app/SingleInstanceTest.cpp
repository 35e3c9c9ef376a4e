// Start-up with one instance per user, tested with copies of the real program.
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardPaths>
#include <QSysInfo>
#include <QWidget>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <functional>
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
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  Stop(*crashed);
  ASSERT_EQ(guard.LockPath(), runtime_.filePath(test::InstanceBaseName() + ".lock"));
  ASSERT_TRUE(QFile::exists(guard.LockPath()));
  EXPECT_TRUE(guard.ServerPath().isEmpty()) << "not listening yet";

  ASSERT_TRUE(guard.TryBecomePrimary());
  ASSERT_EQ(guard.ServerPath(), runtime_.filePath(test::InstanceBaseName() + ".socket"));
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
                      BadPayload{"RequestTooLong", "raise DESKTOP_STARTUP_ID=" + QByteArray(kMaxRequestSize, 'x') + "\n"},
                      BadPayload{"TwoSpaces", "raise  DESKTOP_STARTUP_ID=a\n"},
                      BadPayload{"QuoteNeverClosed", "raise DESKTOP_STARTUP_ID=\"a b\n"},
                      BadPayload{"IdNotUtf8", "raise DESKTOP_STARTUP_ID=caf\xe9\n"}),
    [](const ::testing::TestParamInfo<BadPayload>& param) {
      return std::string(param.param.name);
    });

TEST_F(StartTest, StartsAtTheSameMomentLeaveOneInstancePerUser) {
  // Each pair of runtime and cache folder stands for one user.
  QTemporaryDir otherUser, otherCache;
  ASSERT_TRUE(otherUser.isValid() && otherCache.isValid());
  const QString program = CopyProgram();
  const QString users[] = {runtime_.path(), otherUser.path()};
  QProcessEnvironment caches[2];
  caches[1].insert("XDG_CACHE_HOME", otherCache.path());
  constexpr int kStartsPerUser = 4;
  std::vector<std::unique_ptr<QProcess>> starts[2];
  for (int i = 0; i < kStartsPerUser; ++i) {
    for (int u = 0; u < 2; ++u) starts[u].push_back(Start(program, users[u], caches[u]));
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


// Starts at the same moment from a terminal with the runtime folder's variable and from one
// without it share the cache folder, and so one instance.
TEST_F(StartTest, StartsAtTheSameMomentWithAndWithoutRuntimeFolderLeaveOneInstance) {
  const QString program = CopyProgram();
  QProcessEnvironment withoutRuntime;
  withoutRuntime.insert("XDG_RUNTIME_DIR", "");  // removed
  std::vector<std::unique_ptr<QProcess>> starts;
  for (int i = 0; i < 4; ++i) {
    starts.push_back(Start(program, runtime_.path()));
    starts.push_back(Start(program, QString(), withoutRuntime));
  }
  const auto running = [&] {
    int n = 0;
    for (const auto& p : starts) n += p->state() != QProcess::NotRunning;
    return n;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return running() <= 1; }, kProcessTimeoutMs));
  EXPECT_EQ(running(), 1);
  for (const auto& p : starts) {
    if (p->state() == QProcess::NotRunning) {
      EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p->exitCode(), 0);
    } else {
      Stop(*p);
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
      "raise DESKTOP_STARTUP_ID=\"launcher with space \\\"quoted\\\" \\\\_TIME9\"\n",
  };
  for (const QByteArray& request : requests) {
    main.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMinimized(); }, 5000));
    // The instance answers from this thread's event loop, so the request goes from another.
    QByteArray answer;
    std::atomic<bool> answered{false};
    std::thread asker([&] {
      answer = test::Ask(QFileInfo(guard.ServerPath()).path(), request);
      answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, 10000));
    asker.join();
    EXPECT_FALSE(main.isMinimized()) << request.constData();
    EXPECT_EQ(answer, "ok\n") << request.constData();
  }
}

// A flood of connections neither wedges the running instance nor uses up its descriptors;
// afterwards a real second start still hands over.
TEST_F(StartTest, FloodOfConnectionsLeavesTheInstanceBoundedAndReachable) {
  const QString program = CopyProgram();
  auto first = Start(program, runtime_.path());
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  // The answer comes from the event loop, so the window is up and the start-up is over.
  ASSERT_EQ(test::Ask(runtime_.path(), "raise\n"), "ok\n");
  const std::optional<int> baseline = test::SocketCount(first->processId());
  if (!baseline) {
    Stop(*first);
    GTEST_SKIP() << "the program's sockets cannot be counted: /proc/" << first->processId()
                 << "/fd is not readable for this user";
  }
  const int before = *baseline;

  constexpr int kConnections = 5000;
  constexpr int kHeldAtOnce = 400;
  std::deque<int> held;
  std::optional<int> during;
  for (int i = 0; i < kConnections; ++i) {
    const int fd = test::ConnectTo(runtime_.path(), test::InstanceBaseName() + QStringLiteral(".socket"));
    if (fd >= 0) held.push_back(fd);
    if (held.size() > kHeldAtOnce) {
      ::close(held.front());
      held.pop_front();
    }
    if (i == kConnections / 2) during = test::SocketCount(first->processId());
  }
  for (const int fd : held) ::close(fd);
  ASSERT_TRUE(during.has_value());
  // The unfinished clients, and the one just taken from the queue before it is served or
  // pushes out the oldest.
  EXPECT_LE(*during, before + InstanceGuard::kMaxClients + 1) << "before: " << before;
  EXPECT_TRUE(QTest::qWaitFor([&] { return test::SocketCount(first->processId()).value_or(-1) <= before; }, 5000))
      << "after: " << test::SocketCount(first->processId()).value_or(-1) << ", before: " << before;

  auto second = Start(program, runtime_.path());
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << "the second start could not hand over";
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(test::Ask(runtime_.path(), "raise\n"), "ok\n");
  Stop(*first);
}

// Set-ups where the guard's first choice of folder cannot be used, or where other clients
// stand in the way: two starts still make one window, the later one handing over (exit 0),
// and the running instance listens in a private folder of the user's own.
struct GuardSetUp {
  QString base;     // a folder of the case's own
  QString cache;    // the fixture's cache folder (XDG_CACHE_HOME unless the case says otherwise)
  QString runtime;  // XDG_RUNTIME_DIR for both starts (the fixture's own unless changed); empty for none
  QString workDir;  // the working folder of both starts
  QProcessEnvironment env;
  QString socketFolder;     // where the running instance must listen
  QStringList untouched;    // folders the programs must leave as they are
  bool slowClients = false;  // clients that send one byte and hang, reconnecting when dropped
};

struct GuardCase {
  const char* name;
  void (*make)(GuardSetUp& s);
  bool givesFilesAway = false;  // makes files of another user, which only root may do
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

QString MakeFolder(const QString& path, mode_t mode, uid_t owner) {
  EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0) << path.toStdString();
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
  return path;
}

constexpr uid_t kOtherUser = 65534;

// Only root may give a file to another user.
bool MayGiveFilesAway() { return ::geteuid() == 0; }

QString OwnName() { return QStringLiteral("Glyphmint-runtime-") + QSysInfo::machineHostName(); }

// The names the guard tries in a cache folder, in turn.
QString NameInSequence(int i) { return OwnName() + (i == 1 ? QString() : QStringLiteral("-%1").arg(i)); }

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
}

// Keeps `count` connections to the socket in folder that each send one byte and hang, each
// reopened as soon as the instance drops it.
class SlowClients {
 public:
  SlowClients(const QString& folder, int count)
      : thread_([this, folder, count] {
          std::vector<int> fds(static_cast<std::size_t>(count), -1);
          while (!stop_) {
            for (int& fd : fds) {
              if (fd >= 0) continue;
              fd = test::ConnectTo(folder, test::InstanceBaseName() + QStringLiteral(".socket"));
              if (fd >= 0 && ::send(fd, "r", 1, MSG_NOSIGNAL) == 1) ++connections_;
            }
            std::vector<pollfd> polls;
            for (const int fd : fds) polls.push_back({fd, POLLIN, 0});
            ::poll(polls.data(), polls.size(), 5);
            for (std::size_t k = 0; k < fds.size(); ++k) {
              if (fds[k] >= 0 && (polls[k].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                ::close(fds[k]);
                fds[k] = -1;
              }
            }
          }
          for (const int fd : fds) {
            if (fd >= 0) ::close(fd);
          }
        }) {}
  ~SlowClients() {
    stop_ = true;
    thread_.join();
  }
  int Connections() const { return connections_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class GuardFolders : public StartTest, public ::testing::WithParamInterface<GuardCase> {};

struct UserFolders {
  QString runtime;
  QString cache;
  QString home;
};

// The program started as kOtherUser through setpriv, on the offscreen platform, in folders
// that user owns.
std::unique_ptr<QProcess> StartAsOtherUser(const QString& setpriv, const QString& program, const UserFolders& folders,
                                           const QString& workFolder) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", folders.runtime);
  env.insert("XDG_CACHE_HOME", folders.cache);
  env.insert("HOME", folders.home);
  env.insert("TMPDIR", folders.home);  // for Qt's stand-in where the runtime folder will not do (see Start)
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process->setProcessEnvironment(env);
  process->setWorkingDirectory(workFolder);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(setpriv, {QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherUser),
                           QStringLiteral("--clear-groups"), program});
  EXPECT_TRUE(process->waitForStarted());
  return process;
}

TEST_P(GuardFolders, TwoStartsMakeOneWindowWithThePrivateFolderOfTheUsersOwn) {
  if (GetParam().givesFilesAway && !MayGiveFilesAway()) {
    GTEST_SKIP() << "gives folders to another user: needs root";
  }
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  GuardSetUp s;
  s.base = base.path();
  s.cache = cache_.path();
  s.runtime = runtime_.path();
  s.workDir = workDir_.path();
  s.socketFolder = cache_.filePath(OwnName());
  s.untouched << workDir_.path();
  // Qt's own stand-ins for a missing runtime folder, taken by another user beforehand where
  // root runs the test; otherwise a program that took Qt's stand-in would listen in it.
  s.env.insert("TMPDIR", base.path());
  if (MayGiveFilesAway()) {
    MakeFolder(base.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(qgetenv("USER"))), 0700, kOtherUser);
    MakeFolder(base.filePath(QStringLiteral("runtime-root")), 0700, kOtherUser);
  }
  GetParam().make(s);
  std::vector<QStringList> before;
  for (const QString& folder : s.untouched) before.push_back(Entries(folder));
  const QString program = CopyProgram();

  auto first = Start(program, s.runtime, s.env);
  ASSERT_TRUE(WaitUntilListening(s.socketFolder));
  std::unique_ptr<SlowClients> slow;
  if (s.slowClients) {
    slow = std::make_unique<SlowClients>(s.socketFolder, InstanceGuard::kMaxClients);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->Connections() > 4 * InstanceGuard::kMaxClients; }, kProcessTimeoutMs))
        << "the slow clients were never dropped";
  }
  auto second = Start(program, s.runtime, s.env);
  ASSERT_TRUE(WaitUntilFinished(*second)) << "two windows run";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << "the second start could not hand over";
  EXPECT_EQ(first->state(), QProcess::Running);
  slow.reset();
  EXPECT_EQ(test::Ask(s.socketFolder, "raise\n"), "ok\n");

  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(s.socketFolder).constData(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (qsizetype k = 0; k < s.untouched.size(); ++k) {
    EXPECT_EQ(Entries(s.untouched[k]), before[static_cast<std::size_t>(k)]) << s.untouched[k].toStdString();
  }
  Stop(*first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardFolders,
    ::testing::Values(
        GuardCase{"RuntimeFolderUnset", [](GuardSetUp& s) { s.runtime.clear(); }},
        GuardCase{"RuntimeFolderOwnedByAnotherUser",
                  [](GuardSetUp& s) {
                    s.runtime = MakeFolder(s.base + QStringLiteral("/run"), 0700, kOtherUser);
                    s.untouched << s.runtime;
                  },
                  true},
        GuardCase{"RuntimeFolderOpenToEveryone",
                  [](GuardSetUp& s) {
                    s.runtime = MakeFolder(s.base + QStringLiteral("/run"), 01777, ::geteuid());
                    s.untouched << s.runtime;
                  }},
        GuardCase{"RuntimeFolderASymbolicLink",
                  [](GuardSetUp& s) {
                    const QString target = MakeFolder(s.base + QStringLiteral("/elsewhere"), 0700, ::geteuid());
                    EXPECT_TRUE(QFile::link(target, s.base + QStringLiteral("/run")));
                    s.runtime = s.base + QStringLiteral("/run");
                    s.untouched << target;
                  }},
        // A relative path counts for nothing, even where it would lead to a private folder.
        GuardCase{"RuntimeFolderRelative",
                  [](GuardSetUp& s) {
                    MakeFolder(s.workDir + QStringLiteral("/relrun"), 0700, ::geteuid());
                    s.runtime = QStringLiteral("relrun");
                    s.untouched << s.workDir + QStringLiteral("/relrun");
                  }},
        GuardCase{"CacheFolderRelative",
                  [](GuardSetUp& s) {
                    s.runtime.clear();
                    s.env.insert("XDG_CACHE_HOME", QStringLiteral("relcache"));
                    s.env.insert("HOME", MakeFolder(s.base + QStringLiteral("/home"), 0700, ::geteuid()));
                    s.socketFolder = s.base + QStringLiteral("/home/.cache/") + OwnName();
                  }},
        // Another user who may write the cache folder took the first names: a folder, a file.
        GuardCase{"NamesTakenInASharedCacheFolder",
                  [](GuardSetUp& s) {
                    s.runtime.clear();
                    ASSERT_EQ(::chmod(QFile::encodeName(s.cache).constData(), 01777), 0);
                    MakeFolder(s.cache + u'/' + NameInSequence(1), 0700, kOtherUser);
                    QFile file(s.cache + u'/' + NameInSequence(2));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    ASSERT_EQ(::fchown(file.handle(), kOtherUser, kOtherUser), 0);
                    s.socketFolder = s.cache + u'/' + NameInSequence(3);
                  },
                  true},
        // Names taken everywhere in the cache folder: the home folder's takes over.
        GuardCase{"EveryNameTakenInASharedCacheFolder",
                  [](GuardSetUp& s) {
                    s.runtime.clear();
                    ASSERT_EQ(::chmod(QFile::encodeName(s.cache).constData(), 01777), 0);
                    for (int i = 1; i <= 8; ++i) MakeFolder(s.cache + u'/' + NameInSequence(i), 0700, kOtherUser);
                    s.env.insert("HOME", MakeFolder(s.base + QStringLiteral("/home"), 0700, ::geteuid()));
                    s.socketFolder = s.base + QStringLiteral("/home/.cache/") + OwnName();
                  },
                  true},
        // Another user could move away whatever is made in a cache folder of theirs.
        GuardCase{"CacheFolderOfAnotherUser",
                  [](GuardSetUp& s) {
                    s.runtime.clear();
                    const QString theirs = MakeFolder(s.base + QStringLiteral("/theirs"), 0777, kOtherUser);
                    s.env.insert("XDG_CACHE_HOME", theirs);
                    s.env.insert("HOME", MakeFolder(s.base + QStringLiteral("/home"), 0700, ::geteuid()));
                    s.socketFolder = s.base + QStringLiteral("/home/.cache/") + OwnName();
                    s.untouched << theirs;
                  },
                  true},
        // ... and is still taken where there is no other (root with the home of another user).
        GuardCase{"EveryCacheFolderOfAnotherUser",
                  [](GuardSetUp& s) {
                    s.runtime.clear();
                    const QString theirs = MakeFolder(s.base + QStringLiteral("/theirs"), 0755, kOtherUser);
                    s.env.insert("XDG_CACHE_HOME", theirs);
                    s.env.insert("HOME", theirs);
                    s.socketFolder = theirs + u'/' + OwnName();
                  },
                  true},
        GuardCase{"CacheFolderWritableByOthersWithoutStickyBit",
                  [](GuardSetUp& s) {
                    s.runtime.clear();
                    ASSERT_EQ(::chmod(QFile::encodeName(s.cache).constData(), 0777), 0);
                    s.env.insert("HOME", MakeFolder(s.base + QStringLiteral("/home"), 0700, ::geteuid()));
                    s.socketFolder = s.base + QStringLiteral("/home/.cache/") + OwnName();
                    s.untouched << s.cache;
                  }},
        // No socket can be made beside the lock: a folder stands in its place.
        GuardCase{"NoSocketBesideTheLock",
                  [](GuardSetUp& s) {
                    MakeFolder(s.runtime + u'/' + test::InstanceBaseName() + QStringLiteral(".socket"), 0700,
                               ::geteuid());
                  }},
        // What stands at the lock's name is no lock: a FIFO (which a reader would wait on for
        // ever) is cleared away, a folder with files in it is left for the cache folder.
        GuardCase{"FifoAtTheLocksName",
                  [](GuardSetUp& s) {
                    ASSERT_EQ(::mkfifo(QFile::encodeName(s.runtime + u'/' + test::InstanceBaseName() + ".lock")
                                           .constData(),
                                       0600),
                              0);
                    s.socketFolder = s.runtime;
                  }},
        GuardCase{"FolderAtTheLocksName",
                  [](GuardSetUp& s) {
                    const QString lock = s.runtime + u'/' + test::InstanceBaseName() + ".lock";
                    MakeFolder(lock, 0700, ::geteuid());
                    MakeFolder(lock + "/inside", 0700, ::geteuid());
                    s.untouched << lock;
                  }},
        GuardCase{"SlowClientsHoldingEverySlot",
                  [](GuardSetUp& s) {
                    s.socketFolder = s.runtime;
                    s.slowClients = true;
                  }}),
    [](const ::testing::TestParamInfo<GuardCase>& param) { return std::string(param.param.name); });

// A runtime folder of the user's own where no lock can be made (here one the user may not write
// to; a full or inode-less file system alike): the lock goes to the cache folder's private
// folder, so that two starts still make one window. Run as an ordinary user, whom the folder's
// mode binds: root gives the folders to another user and starts the program as that user.
TEST_F(StartTest, RuntimeFolderWithoutRoomForTheLockStillMakesOneWindow) {
  const QString program = CopyProgram();
  const bool asOtherUser = MayGiveFilesAway();
  const uid_t user = asOtherUser ? kOtherUser : ::geteuid();
  QString setpriv;
  if (asOtherUser) {
    setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    for (const QString& folder : {programDir_.path(), home_.path(), cache_.path(), runtime_.path()}) {
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(program).constData(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(programDir_.path()).constData(), 0755), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(runtime_.path()).constData(), 0500), 0);
  const auto startAsUser = [&] {
    if (asOtherUser) {
      return StartAsOtherUser(setpriv, program, {runtime_.path(), cache_.path(), home_.path()}, programDir_.path());
    }
    return Start(program, runtime_.path());
  };
  const QString folder = cache_.filePath(OwnName());

  auto first = startAsUser();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QFile::exists(folder + u'/' + QStringLiteral("Glyphmint-%1.socket").arg(user)); },
      kProcessTimeoutMs))
      << "the instance listens nowhere in the cache folder";
  auto second = startAsUser();
  ASSERT_TRUE(WaitUntilFinished(*second)) << "two windows run";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << "the second start could not hand over";
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_TRUE(QFile::exists(folder + u'/' + QStringLiteral("Glyphmint-%1.lock").arg(user)));
  EXPECT_EQ(Entries(runtime_.path()), QStringList());

  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
  EXPECT_EQ(info.st_uid, user);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  Stop(*first);
}

// What a folder cleaner, a terminal opened another way or a filling disk does between a first
// start and a second: the second still hands over to the one instance, which keeps its one window
// and its files, and at its end removes its own files and no others. A second start on another
// display is that display's instance, with a window of its own.
struct ChangeSetUp {
  uid_t user = ::geteuid();  // both programs run as this user
  QString runtime;           // XDG_RUNTIME_DIR of the first start
  QString secondRuntime;     // of the second; empty for none
  QString cacheFolder;       // the instance's private folder in the cache folder
  QStringList strangers;     // files that somebody else put at the instance's names, which must stay
  QString display;           // the first start's X display; none for the offscreen platform

  QString Name(const char* extension, const QString& on) const {
    const QString base = QStringLiteral("Glyphmint-%1").arg(user);
    return (on.isEmpty() ? base : base + u'-' + on) + u'.' + QLatin1String(extension);
  }
  QString Lock(const QString& folder) const { return folder + u'/' + Name("lock", display); }
  QString Socket(const QString& folder, const QString& on) const { return folder + u'/' + Name("socket", on); }
  QString Socket(const QString& folder) const { return Socket(folder, display); }
};

struct ChangeCase {
  const char* name;
  bool asOtherUser;                 // runs the programs as another user, which needs root to set up
  void (*before)(ChangeSetUp& s);   // before the first start
  void (*between)(ChangeSetUp& s);  // once the instance listens
  bool twoDisplays = false;         // each start on an X server of its own
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

bool WaitForFile(const QString& path) {
  return QTest::qWaitFor([&] { return QFile::exists(path); }, kProcessTimeoutMs);
}

void Remove(const QString& path) { EXPECT_EQ(::unlink(QFile::encodeName(path).constData()), 0) << path.toStdString(); }

// Somebody else's file at path, put there in one step: made beside it, then renamed over whatever
// is there. The instance makes its lock again as soon as the name is free, so a file made at the
// name after an unlink may come too late.
void PutStranger(ChangeSetUp& s, const QString& path) {
  const QString aside = path + QStringLiteral(".stranger");
  QFile file(aside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << aside.toStdString();
  ASSERT_EQ(file.write("somebody else's\n"), 16);
  file.close();
  ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0) << path.toStdString();
  s.strangers << path;
}

// An X server of the test's own, on a display number the server picks and tells.
class XServer {
 public:
  XServer() {
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (server_.waitForStarted() && QTest::qWaitFor([&] { return server_.canReadLine(); }, kProcessTimeoutMs)) {
      display_ = u':' + QString::fromLatin1(server_.readLine().trimmed());
    }
  }
  // Ended by SIGTERM, the server removes its socket in /tmp/.X11-unix, which a kill leaves.
  ~XServer() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
      server_.kill();
      server_.waitForFinished();
    }
  }
  QString Display() const { return display_; }

 private:
  QProcess server_;
  QString display_;
};

class GuardUnderChange : public StartTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(GuardUnderChange, SecondStartHandsOverAndNoInstanceRemovesAnothersFiles) {
  const ChangeCase& c = GetParam();
  if (c.asOtherUser && ::geteuid() != 0) GTEST_SKIP() << "gives the test's folders to another user: needs root";
  ChangeSetUp s;
  s.runtime = runtime_.path();
  s.secondRuntime = runtime_.path();
  s.cacheFolder = cache_.filePath(OwnName());
  const QString program = CopyProgram();
  std::function<void()> asUser;
  if (c.asOtherUser) {
    s.user = kOtherUser;
    for (const QString& path : {programDir_.path(), home_.path(), cache_.path(), runtime_.path(), program, workDir_.path()}) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
    }
    asUser = [] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
          ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
        ::_exit(125);
      }
    };
  }
  QProcessEnvironment firstEnv = ScriptedUser(QStringLiteral("wait"));
  QProcessEnvironment secondEnv = firstEnv;
  std::unique_ptr<XServer> servers[2];
  QString secondDisplay;
  if (c.twoDisplays) {
    for (auto& server : servers) {
      server = std::make_unique<XServer>();
      ASSERT_FALSE(server->Display().isEmpty()) << "Xvfb did not start";
    }
    s.display = servers[0]->Display();
    secondDisplay = servers[1]->Display();
    for (auto* env : {&firstEnv, &secondEnv}) {
      env->insert("QT_QPA_PLATFORM", "xcb");
      env->insert("SESSION_MANAGER", "");
      env->insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
      // libxkbcommon-x11 reads past its strings where the sanitizer's strict checks look (see tests/ui).
      env->insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":strict_string_checks=0"));
    }
    firstEnv.insert("DISPLAY", s.display);
    secondEnv.insert("DISPLAY", secondDisplay);
  }
  if (c.before != nullptr) c.before(s);

  auto first = Start(program, s.runtime, firstEnv, {}, asUser);
  ASSERT_TRUE(WaitForLine(*first, "started").startsWith("started")) << "the first start shows no window";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QFile::exists(s.Socket(s.runtime)) || QFile::exists(s.Socket(s.cacheFolder)); }, kProcessTimeoutMs))
      << "the instance does not listen as " << s.Socket(s.runtime).toStdString() << ": "
      << (test::EveryEntryOf(s.runtime) + test::EveryEntryOf(s.cacheFolder)).join(u' ').toStdString();
  if (c.between != nullptr) c.between(s);

  secondEnv.insert("XDG_RUNTIME_DIR", s.secondRuntime);  // an empty value is removed
  QElapsedTimer clock;
  clock.start();
  auto second = Start(program, s.secondRuntime, secondEnv, {}, asUser);
  if (c.twoDisplays) {
    // The second display's own instance: its window, its files beside the first one's.
    EXPECT_TRUE(WaitForLine(*second, "started").startsWith("started")) << "no window on the second display";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(s.Socket(s.runtime, secondDisplay)); }, kProcessTimeoutMs));
    EXPECT_EQ(test::Ask(s.runtime, "raise\n", secondDisplay), "ok\n");
    EXPECT_EQ(first->state(), QProcess::Running);
    for (const QString& folder : {s.runtime, s.cacheFolder}) {
      s.strangers << s.Socket(folder, secondDisplay) << folder + u'/' + s.Name("lock", secondDisplay);
    }
  } else {
    ASSERT_TRUE(WaitUntilFinished(*second)) << "a second window runs";
    const qint64 secondMs = clock.elapsed();
    RecordProperty("second_start_ms", static_cast<int>(secondMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << "the second start could not hand over, after " << secondMs << " ms";
    EXPECT_FALSE(second->readAllStandardOutput().contains("started")) << "the second start showed a window";
    EXPECT_EQ(first->state(), QProcess::Running);
  }

  // The instance's polite end (a logout's SIGTERM).
  first->terminate();
  ASSERT_TRUE(WaitUntilFinished(*first));
  EXPECT_EQ(first->exitCode(), 0);
  for (const QString& path : s.strangers) EXPECT_TRUE(QFile::exists(path)) << path.toStdString() << " was removed";
  for (const QString& folder : {s.runtime, s.cacheFolder}) {
    for (const QString& entry : test::EveryEntryOf(folder)) {
      EXPECT_TRUE(s.strangers.contains(folder + u'/' + entry)) << entry.toStdString() << " left behind in " << folder.toStdString();
    }
  }
  if (second->state() != QProcess::NotRunning) Stop(*second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardUnderChange,
    ::testing::Values(
        // A cleaner of the runtime folder removes the lock file; the instance makes it again.
        // The start comes at once: it asks the socket before it looks at the lock.
        ChangeCase{"LockRemoved", false, nullptr, [](ChangeSetUp& s) { Remove(s.Lock(s.runtime)); }},
        // ... or somebody else's file takes its name before the instance could make it again.
        ChangeCase{"LockReplaced", false, nullptr,
                   [](ChangeSetUp& s) {
                     ASSERT_TRUE(QFileInfo::exists(s.Lock(s.runtime))) << "no lock to replace";
                     PutStranger(s, s.Lock(s.runtime));
                   }},
        // Every socket of the instance removed: only one it makes again can be reached.
        ChangeCase{"SocketsRemoved", false, nullptr,
                   [](ChangeSetUp& s) {
                     const bool runtime = QFile::remove(s.Socket(s.runtime));
                     EXPECT_TRUE(QFile::remove(s.Socket(s.cacheFolder)) || runtime) << "no socket to remove";
                   }},
        // A terminal opened another way, without the runtime folder's variable.
        ChangeCase{"SecondStartWithoutRuntimeFolder", false, nullptr,
                   [](ChangeSetUp& s) { s.secondRuntime.clear(); }},
        // No room for the instance's files in the runtime folder at the first start (here a
        // folder the user may not write to; a full file system alike), room at the second.
        ChangeCase{"RuntimeFolderFullThenFreed", true,
                   [](ChangeSetUp& s) { ASSERT_EQ(::chmod(QFile::encodeName(s.runtime).constData(), 0500), 0); },
                   [](ChangeSetUp& s) {
                     EXPECT_EQ(test::EveryEntryOf(s.runtime), QStringList());
                     ASSERT_EQ(::chmod(QFile::encodeName(s.runtime).constData(), 0700), 0);
                   }},
        // A second seat or a virtual desktop: another X server of the same user.
        ChangeCase{"TwoDisplays", false, nullptr, nullptr, true},
        // A cleaner takes the whole cache folder away (moved out, then deleted: a plain rm -rf
        // races the instance, which makes its files again as they go), and the second start
        // comes from a terminal without the runtime folder's variable: only a private folder
        // made again leads it to the instance. The start comes once the instance has made it
        // (a start before that would find no lock and take one of its own).
        ChangeCase{"CacheFolderRemovedThenStartWithoutRuntimeFolder", false, nullptr,
                   [](ChangeSetUp& s) {
                     ASSERT_TRUE(WaitForFile(s.Socket(s.cacheFolder)));
                     const QString cache = QFileInfo(s.cacheFolder).path();
                     const QString away = cache + QStringLiteral(".away");
                     ASSERT_EQ(::rename(QFile::encodeName(cache).constData(), QFile::encodeName(away).constData()), 0);
                     EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(away).removeRecursively(); }, kProcessTimeoutMs));
                     EXPECT_TRUE(WaitForFile(s.Socket(s.cacheFolder))) << "the instance made no private folder again";
                     s.secondRuntime.clear();
                   }},
        // The private folder moved away and a link to another folder put at its name in one
        // step: the instance follows to the folder a start now chooses.
        ChangeCase{"PrivateFolderSwappedForALinkThenStartWithoutRuntimeFolder", false, nullptr,
                   [](ChangeSetUp& s) {
                     ASSERT_TRUE(WaitForFile(s.Socket(s.cacheFolder)));
                     const QString parent = QFileInfo(s.cacheFolder).path();
                     ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("elsewhere")));
                     const QString link = s.cacheFolder + QStringLiteral(".link");
                     ASSERT_TRUE(QFile::link(parent + QStringLiteral("/elsewhere"), link));
                     ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(link).constData(), AT_FDCWD,
                                           QFile::encodeName(s.cacheFolder).constData(), RENAME_EXCHANGE),
                               0);
                     // A link is no private folder: the next name is the one a start chooses. The
                     // start comes once the instance is there (before, it would take a lock of its own).
                     EXPECT_TRUE(WaitForFile(s.Socket(parent + u'/' + NameInSequence(2))))
                         << "the instance did not follow: " << test::EveryEntryOf(parent).join(u' ').toStdString();
                     s.secondRuntime.clear();
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) { return std::string(param.param.name); });


// Only the instance's own user is heard: a request from another user's process (here root's,
// which may reach any folder) is closed unanswered, while the user's own next start still
// hands over.
TEST_F(StartTest, ARequestFromAnotherUserIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the instance as another user";
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
  const QString program = CopyProgram();
  for (const QString& folder : {programDir_.path(), home_.path(), cache_.path(), runtime_.path()}) {
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(programDir_.path()).constData(), 0755), 0);
  const auto startAsOtherUser = [&] {
    return StartAsOtherUser(setpriv, program, {runtime_.path(), cache_.path(), home_.path()}, programDir_.path());
  };
  auto first = startAsOtherUser();
  const QString socket = runtime_.filePath(QStringLiteral("Glyphmint-%1.socket").arg(kOtherUser));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, kProcessTimeoutMs)) << "the instance does not listen";

  // The socket's name appears when it is bound, a moment before it listens.
  int fd = -1;
  const QDeadlineTimer listening(kProcessTimeoutMs);
  while ((fd = test::ConnectTo(runtime_.path(), QFileInfo(socket).fileName())) < 0 && !listening.hasExpired()) {
    QThread::msleep(10);
  }
  ASSERT_GE(fd, 0) << "the instance's socket takes no connection";
  ASSERT_EQ(::send(fd, "raise\n", 6, MSG_NOSIGNAL), 6);
  pollfd in{fd, POLLIN, 0};
  char answer[16] = {};
  const ssize_t got = ::poll(&in, 1, kProcessTimeoutMs) > 0 ? ::read(fd, answer, sizeof answer) : -1;
  ::close(fd);
  EXPECT_LE(got, 0) << "another user's request was answered: " << answer;

  auto second = startAsOtherUser();
  ASSERT_TRUE(WaitUntilFinished(*second)) << "two windows run";
  EXPECT_EQ(second->exitCode(), 0) << "the user's own start could not hand over";
  EXPECT_EQ(first->state(), QProcess::Running);
  Stop(*first);
}

// A stopped instance (SIGSTOP, a debugger) whose sockets went meanwhile cannot make them again:
// a start gives up after its time to reach it, says so and shows nothing (status 1); once the
// instance goes on it listens again and the next start hands over.
TEST_F(StartTest, StartAgainstAStoppedInstanceThatCannotBeReachedSaysSoAndEnds) {
  const QString program = CopyProgram();
  // In a process group of its own, which the test keeps joined to the session: a stopped process
  // in a group that loses its last such link (the test's own group, when whatever started the
  // tests ends) is sent SIGHUP and SIGCONT by the kernel, and the instance would end in order.
  auto first = Start(program, runtime_.path(), {}, {}, [] { ::setpgid(0, 0); });
  const QString socket = runtime_.filePath(test::InstanceBaseName() + QStringLiteral(".socket"));
  const QString cacheSocket = cache_.filePath(OwnName() + u'/' + test::InstanceBaseName() + QStringLiteral(".socket"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket) && QFile::exists(cacheSocket); }, kProcessTimeoutMs));
  ASSERT_EQ(test::Ask(runtime_.path(), "raise\n"), "ok\n");
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);
  ASSERT_TRUE(QFile::remove(socket) && QFile::remove(cacheSocket));

  const QByteArray errors = QFile::encodeName(workDir_.filePath("stderr"));
  auto second = Start(program, runtime_.path(), {}, {}, [errors] {
    const int fd = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(125);
  });
  const bool ended = WaitUntilFinished(*second);
  // Where a second start is still there, what it is doing: showing a window of its own (its
  // socket made), or held up somewhere, and what it said.
  QByteArray still;
  if (!ended) {
    QFile status(QStringLiteral("/proc/%1/status").arg(second->processId()));
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(second->processId()));
    QFile said(QFile::decodeName(errors));
    for (const QByteArray& line : status.open(QIODevice::ReadOnly) ? status.readAll().split('\n') : QList<QByteArray>()) {
      if (line.startsWith("State:")) still += line + "; ";
    }
    still += "waits in " + (wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray("?")) + "; ";
    still += QFile::exists(socket) || QFile::exists(cacheSocket) ? "a socket was made again; " : "no socket; ";
    still += "said: " + (said.open(QIODevice::ReadOnly) ? said.readAll() : QByteArray());
  }
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGCONT), 0);
  ASSERT_TRUE(ended) << "a second window runs: " << still.constData();
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 1);
  QFile file(QFile::decodeName(errors));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_EQ(lines.count("glyphmint: the running instance does not answer; no window is shown"), 1)
      << lines.join('\n').constData();

  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  auto third = Start(program, runtime_.path());
  ASSERT_TRUE(WaitUntilFinished(*third));
  EXPECT_EQ(third->exitCode(), 0) << "the instance, going on, could not be reached";
  Stop(*first);
}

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
  // A second start that cannot reach the instance gives up with status 1 once its time to
  // reach it is over; how long a start takes is no measure of that on a busy machine.
  auto second = Start(program, runtime);
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitCode(), 0) << "the second start could not reach the instance";
  EXPECT_EQ(test::Ask(runtime, "raise\n"), "ok\n") << "the instance does not listen beside its lock";
  Stop(*first);
}

}  // namespace
}  // namespace glyphmint
