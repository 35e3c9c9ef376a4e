// A SESSION_MANAGER that names a manager that never answers (frozen, stopped, or an old address
// kept in a terminal multiplexer) or one that has gone: the real program on X11 still shows its
// window, without session management, and says so once on standard error.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QElapsedTimer>
#include <cstring>
#include <ostream>
#include <QFile>
#include <QProcessEnvironment>
#include <QSysInfo>

#include "ProgramFixture.h"

namespace glyphmint::test {
namespace {

// A socket that listens and never accepts, so that a connection to it is made and hears nothing;
// or one that is only bound, which refuses every connection as a socket whose manager has gone.
class Listener {
 public:
  explicit Listener(int family) : fd_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // A local socket at path.
  bool Local(const QByteArray& path, bool listen) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && (!listen || ::listen(fd_, 8) == 0);
  }
  // A free loopback port; the port, 0 on failure.
  int Loopback(bool listen) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) != 0 || (listen && ::listen(fd_, 8) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return 0;
    }
    return ntohs(address.sin_port);
  }

 private:
  int fd_;
};

struct ManagerCase {
  const char* name;
  bool silent;  // a listener that never answers; otherwise one that has gone
};

void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

class UnansweringSessionManager : public StartTest, public ::testing::WithParamInterface<ManagerCase> {};

TEST_P(UnansweringSessionManager, WindowShowsWithoutSessionManagementAndStandardErrorSaysSo) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs on an X server (xvfb-run)";
  const QByteArray socket = QFile::encodeName(workDir_.filePath("ice"));
  Listener local(AF_UNIX);
  Listener tcp(AF_INET);
  // libICE takes a local id only with this machine's own name.
  const QByteArray host = QSysInfo::machineHostName().toLatin1();
  QByteArray address;
  if (GetParam().silent) {
    ASSERT_TRUE(local.Local(socket, true));
    address = "local/" + host + ':' + socket;
  } else {
    // A socket file nobody listens on any more, then a loopback port that refuses.
    ASSERT_TRUE(local.Local(socket, false));
    const int port = tcp.Loopback(false);
    ASSERT_NE(port, 0);
    address = "local/" + host + ':' + socket + ",unix/" + host + ':' + socket + ",tcp/127.0.0.1:" +
              QByteArray::number(port);
  }
  QProcessEnvironment env = ScriptedUser(QStringLiteral("wait"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("SESSION_MANAGER", QString::fromLatin1(address));
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  const QByteArray errors = QFile::encodeName(workDir_.filePath("stderr"));
  QElapsedTimer clock;
  clock.start();
  auto program = Start(CopyProgram(), runtime_.path(), env, {}, [errors] {
    const int fd = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(125);
  });
  const QByteArray started = WaitForLine(*program, "started");
  RecordProperty("time_to_window_ms", static_cast<int>(clock.elapsed()));
  EXPECT_TRUE(started.startsWith("started")) << "no window";
  QFile file(QFile::decodeName(errors));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_EQ(lines.count("glyphmint: the session manager does not answer; running without session management"), 1)
      << lines.join('\n').constData();
  EXPECT_EQ(program->state(), QProcess::Running);
  Stop(*program);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnansweringSessionManager,
                         ::testing::Values(ManagerCase{"Silent", true}, ManagerCase{"Gone", false}),
                         [](const ::testing::TestParamInfo<ManagerCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace glyphmint::test
