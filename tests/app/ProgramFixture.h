#pragma once

// Starting copies of the real program, each test in folders of its own.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "support/ScopedEnv.h"

namespace glyphmint::test {

inline constexpr int kProcessTimeoutMs = 20000;

// The file name of the lock and the socket of this user's running instance on the X display
// display (":N"; none for a platform without a display, such as offscreen), without extension.
inline QString InstanceBaseName(const QString& display = {}) {
  const QString user = QStringLiteral("Glyphmint-%1").arg(geteuid());
  return display.isEmpty() ? user : user + u'-' + display;
}

// Every entry of a folder, sockets and hidden files included (QDir's default filter lists
// neither: a socket left behind would go unseen).
inline QStringList EveryEntryOf(const QString& folder) {
  return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
}

// Number of sockets the process has open (its connections; Qt's own threads come and go with
// descriptors of other kinds); nothing when its descriptor folder cannot be read (a process that
// is not dumpable, seen by an ordinary user).
inline std::optional<int> SocketCount(qint64 pid) {
  const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd/";
  DIR* dir = ::opendir(folder.constData());
  if (dir == nullptr) return std::nullopt;
  int n = 0;
  while (const dirent* entry = ::readdir(dir)) {
    char target[64] = {};
    if (::readlink((folder + entry->d_name).constData(), target, sizeof target - 1) > 0) {
      n += std::strncmp(target, "socket:", 7) == 0;
    }
  }
  ::closedir(dir);
  return n;
}

// A client socket connected to the socket file name in folder, reached through a descriptor
// of the folder so that the folder's path may be of any length; -1 when nobody listens.
inline int ConnectTo(const QString& folder, const QString& name) {
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  const QByteArray path = QStringLiteral("/proc/self/fd/%1/%2").arg(dir).arg(name).toLocal8Bit();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval timeout{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(dir);
  if (!connected) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends request to the running instance whose socket is in folder and returns its answer
// (empty when it closed the connection without one). The socket's name appears when it is
// bound, a moment before it listens, so a refused connection is tried again for a while.
inline QByteArray Ask(const QString& folder, const QByteArray& request, const QString& display = {}) {
  int fd = -1;
  QDeadlineTimer deadline(5000);
  while ((fd = ConnectTo(folder, InstanceBaseName(display) + QStringLiteral(".socket"))) < 0 && !deadline.hasExpired()) {
    QThread::msleep(10);
  }
  if (fd < 0) return "(not connected)";
  ::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL);
  QByteArray answer;
  pollfd in{fd, POLLIN, 0};
  char buffer[64];
  ssize_t n = 0;
  while (::poll(&in, 1, 5000) > 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  ::close(fd);
  return answer;
}

// Every test gets a runtime folder (mode 0700, as QTemporaryDir makes it), a cache folder and
// a home folder of its own, for itself and for the programs it starts, so that it never meets a
// real running instance or another test. The variables are set back before the folders are
// removed (members end in reverse order, also where a fixture's TearDown leaves out this one's):
// whatever reads them later in the process, fontconfig writing its cache at the end, would make
// the removed folders anew.
class StartTest : public ::testing::Test {
 protected:
  static constexpr const char* kSettingsName = "Other Name.ini";

  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid() && cache_.isValid() && home_.isValid() && programDir_.isValid() &&
                workDir_.isValid());
    runtimeVariable_.emplace("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    cacheVariable_.emplace("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
    homeVariable_.emplace("HOME", QFile::encodeName(home_.path()));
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

  QString SettingsPath() const { return programDir_.filePath(kSettingsName); }

  void WriteSettingsFile(const QByteArray& text = "[root]\r\nWindow=0\r\nLength=9\r\n") {
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(text), 0);
  }

  // The environment in which the program is driven by the test plugin's scripted user, who
  // takes the given steps (see TestUserPlugin.cpp).
  static QProcessEnvironment ScriptedUser(const QString& steps) {
    QProcessEnvironment env;
    env.insert("QT_PLUGIN_PATH", QStringLiteral(TEST_PLUGIN_PATH));
    env.insert("QT_QPA_GENERIC_PLUGINS", "glyphmint-test-user");
    env.insert("GLYPHMINT_TEST_STEPS", steps);
    return env;
  }

  // Lets the scripted user go on from the step "await:NAME" (the program runs in the work
  // folder); PressExit() for "await:close".
  void GoAhead(const QString& name) {
    QFile file(workDir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  void PressExit() { GoAhead(QStringLiteral("close")); }

  // Started from another working folder, so that a path taken from it would show. A variable
  // given as empty in env is removed. childSetUp runs in the child just before the program.
  std::unique_ptr<QProcess> Start(const QString& program, const QString& runtimeDir,
                                  const QProcessEnvironment& extra = {}, const QStringList& arguments = {},
                                  const std::function<void()>& childSetUp = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.insert("XDG_CACHE_HOME", cache_.path());
    env.insert("HOME", home_.path());
    // Where the runtime folder will not do (unset, not the user's, not writable), Qt makes a
    // stand-in, $TMPDIR/runtime-USER, and leaves it: in the test's home, not in /tmp.
    env.insert("TMPDIR", home_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& key : extra.keys()) {
      if (extra.value(key).isEmpty()) {
        env.remove(key);
      } else {
        env.insert(key, extra.value(key));
      }
    }
    if (env.value("QT_QPA_PLATFORM") != QLatin1String("offscreen")) {
      // On a display server Qt's D-Bus thread can be left behind at exit; the leak check takes
      // the suppressions for it, whose frame only the slow unwinder sees.
      env.insert("LSAN_OPTIONS", env.value("LSAN_OPTIONS") + QStringLiteral(":suppressions=" GLYPHMINT_LSAN_SUPPRESSIONS));
      env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + QStringLiteral(":fast_unwind_on_malloc=0"));
    }
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(workDir_.path());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (childSetUp) process->setChildProcessModifier(childSetUp);
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // Waits until the instance of process listens in folder.
  static bool WaitUntilListening(const QString& folder, const QString& display = {}) {
    return QTest::qWaitFor(
        [&] { return QFile::exists(folder + u'/' + InstanceBaseName(display) + QStringLiteral(".socket")); },
        kProcessTimeoutMs);
  }

  // Runs the event loop (the running instance answers from it) until the process ends.
  static bool WaitUntilFinished(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kProcessTimeoutMs);
  }

  // Runs the event loop until the process has printed a line that starts with prefix, and
  // returns that line (empty when the process ended or the time ran out first). Lines before
  // it are kept in seen.
  static QByteArray WaitForLine(QProcess& process, const QByteArray& prefix, QList<QByteArray>* seen = nullptr) {
    QByteArray found;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
          while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (seen != nullptr) seen->append(line);
            if (line.startsWith(prefix)) {
              found = line;
              return true;
            }
          }
          return process.state() == QProcess::NotRunning && !process.canReadLine();
        },
        kProcessTimeoutMs);
    return found;
  }

  static void Stop(QProcess& process) {
    process.kill();
    process.waitForFinished();
  }

  // An X server ends on SIGTERM and removes its socket and lock file; killed, it would leave
  // them in /tmp.
  static void TerminateServer(QProcess& server) {
    server.terminate();
    if (!server.waitForFinished(5000)) Stop(server);
  }

  QTemporaryDir runtime_;
  QTemporaryDir cache_;
  QTemporaryDir home_;
  QTemporaryDir programDir_;
  QTemporaryDir workDir_;
  // After the folders, so that they are set back first.
  std::optional<ScopedEnv> runtimeVariable_;
  std::optional<ScopedEnv> cacheVariable_;
  std::optional<ScopedEnv> homeVariable_;
};

}  // namespace glyphmint::test
