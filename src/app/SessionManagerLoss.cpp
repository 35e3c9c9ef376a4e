#include "app/SessionManagerLoss.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QList>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

// After Qt's headers: libICE's defines Bool and Status.
#include <X11/ICE/ICElib.h>

namespace glyphmint {

namespace {

// The connection is dead, and libICE answers every later call on it with an error. Its
// socket, though, stays readable at its end, and Qt, which watches it, would try to read it
// again at once, for ever. The socket's number is given a descriptor that never becomes
// readable instead; closing the connection at the end closes that one.
void ContinueWithoutSession(IceConn connection) {
  const int quiet = eventfd(0, EFD_CLOEXEC);
  if (quiet < 0) return;
  dup3(quiet, IceConnectionNumber(connection), O_CLOEXEC);
  close(quiet);
}

// Waits until fd is ready for events or the deadline passes.
bool ReadyBefore(int fd, short events, const QDeadlineTimer& deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
    if (n >= 0 || errno != EINTR) return n > 0;
  }
}

// -1 when the address takes no connection in time; otherwise whether the listener there sent
// something before the deadline.
int Probe(const sockaddr* address, socklen_t size, const QDeadlineTimer& deadline) {
  const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int error = 0;
  socklen_t errorSize = sizeof error;
  const bool connected =
      ::connect(fd, address, size) == 0 ||
      (errno == EINPROGRESS && ReadyBefore(fd, POLLOUT, deadline) &&
       ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorSize) == 0 && error == 0);
  int answered = -1;
  if (connected) {
    char byte = 0;
    answered = ReadyBefore(fd, POLLIN, deadline) && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 1 ? 1 : 0;
  }
  ::close(fd);
  return answered;
}

// The same for a local socket: the abstract name, then the file (as libICE's transport tries them).
int ProbeLocal(const QByteArray& path, const QDeadlineTimer& deadline) {
  const bool abstractOnly = path.startsWith('@');
  const QByteArray name = abstractOnly ? path.mid(1) : path;
  for (const bool abstract : {true, false}) {
    if (!abstract && abstractOnly) break;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) + offset >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path + offset, name.constData(), static_cast<std::size_t>(name.size()));
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    const int result = Probe(reinterpret_cast<const sockaddr*>(&address), size, deadline);
    if (result >= 0) return result;
  }
  return -1;
}

// With numericOnly a host name is not looked up (a lookup may hang past the deadline): such an id takes no connection.
int ProbeTcp(QByteArray host, const QByteArray& port, const QDeadlineTimer& deadline, bool numericOnly) {
  if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) return -1;
  int result = -1;
  for (const addrinfo* a = found; a != nullptr && result < 0 && !deadline.hasExpired(); a = a->ai_next) {
    result = Probe(a->ai_addr, a->ai_addrlen, deadline);
  }
  ::freeaddrinfo(found);
  return result;
}

bool Answers(const QByteArray& address, const QDeadlineTimer& deadline, bool numericOnly) {
  for (const QByteArray& id : address.split(',')) {
    if (deadline.hasExpired()) return false;
    const qsizetype slash = id.indexOf('/');
    const QByteArray transport = id.left(slash);
    const QByteArray rest = id.mid(slash + 1);
    int result = -1;
    if (slash > 0 && (transport == "local" || transport == "unix") && rest.contains(':')) {
      result = ProbeLocal(rest.mid(rest.indexOf(':') + 1), deadline);
    } else if (slash > 0 && transport == "tcp" && rest.contains(':')) {
      const qsizetype colon = rest.lastIndexOf(':');
      result = ProbeTcp(rest.left(colon), rest.mid(colon + 1), deadline, numericOnly);
    }
    if (result >= 0) return result == 1;
  }
  return false;
}

}  // namespace

void SurviveSessionManagerLoss() { IceSetIOErrorHandler(ContinueWithoutSession); }

bool SessionManagerAnswers(const QByteArray& address, int budgetMs) {
  const QDeadlineTimer deadline(budgetMs);
  // In a thread of its own, so that a name lookup that hangs cannot hold the start past the deadline: a probe
  // still running then is left to end by itself.
  auto result = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = result->get_future();
  try {
    std::thread([address, deadline, result] { result->set_value(Answers(address, deadline, false)); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had (a limit of processes reached): probed here, where only lookups that need no name server
    // keep within the deadline.
    return Answers(address, deadline, true);
  }
  return answered.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline.remainingTime())) ==
             std::future_status::ready &&
         answered.get();
}

void SkipSilentSessionManager() {
  const QByteArray address = qgetenv("SESSION_MANAGER");
  if (address.isEmpty() || SessionManagerAnswers(address, kSessionManagerProbeMs)) return;
  qunsetenv("SESSION_MANAGER");
  static constexpr char kLine[] = "glyphmint: the session manager does not answer; running without session management\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

}  // namespace glyphmint
