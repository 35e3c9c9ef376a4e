#include "app/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "core/AppInfo.h"

namespace glyphmint {

namespace {

// The one request a later start sends, and the running instance's answer to it.
constexpr char kRequest[] = "raise\n";
constexpr qsizetype kRequestSize = sizeof kRequest - 1;
constexpr char kAnswer[] = "ok\n";

// A client that has not sent the whole request by then is dropped.
constexpr int kClientTimeoutMs = 1500;
// How long a later start keeps trying to reach an instance whose lock it finds taken: the
// lock is taken before the server listens, so a start at the same moment may find the lock
// taken but nobody listening yet.
constexpr int kReachTimeoutMs = 3000;
constexpr int kRetryPauseMs = 50;
constexpr int kConnectTimeoutMs = 1000;
// How long a later start waits for the answer. The request is delivered either way; the
// running instance may still be loading its window and answers once it handles events.
constexpr int kAnswerTimeoutMs = 2000;

// The socket address of a path; false when the path does not fit one.
bool AddressOf(const QString& path, sockaddr_un& address) {
  const QByteArray bytes = QFile::encodeName(path);
  address = {};
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

// One connected client of the running instance: reads the request, and is closed and
// deleted once it has been answered, has sent anything else, or has taken too long.
class Client final : public QObject {
 public:
  Client(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    QTimer::singleShot(kClientTimeoutMs, this, &QObject::deleteLater);
  }
  ~Client() override { ::close(fd_); }

  QSocketNotifier& Notifier() { return notifier_; }

  // Reads what has come in. True once the whole request is there; a wrong byte or the end
  // of the stream ends the client.
  bool ReadRequest() {
    char buffer[kRequestSize + 1];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer - static_cast<std::size_t>(got_.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n <= 0) {
      Drop();
      return false;
    }
    got_.append(buffer, n);
    const QByteArray request = QByteArray::fromRawData(kRequest, kRequestSize);
    if (got_ == request) return true;
    if (!request.startsWith(got_)) Drop();
    return false;
  }

  void Answer() {
    ::send(fd_, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop();
  }

 private:
  void Drop() {
    notifier_.setEnabled(false);
    deleteLater();
  }

  int fd_;
  QSocketNotifier notifier_;
  QByteArray got_;
};

}  // namespace

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return;
  const QString base = dir + u'/' + QLatin1String(kAppTitle) + u'-' + QString::number(geteuid());
  lockPath_ = base + QStringLiteral(".lock");
  serverPath_ = base + QStringLiteral(".socket");
}

InstanceGuard::~InstanceGuard() {
  if (serverFd_ >= 0) {
    ::close(serverFd_);
    ::unlink(QFile::encodeName(serverPath_).constData());
  }
}

bool InstanceGuard::TryBecomePrimary() {
  if (lockPath_.isEmpty()) return true;
  // The default stale time stays: a lock whose holder has died, or whose file is unreadable
  // and old, is taken over; a live holder keeps a native lock on the file, which age alone
  // never breaks.
  lock_ = std::make_unique<QLockFile>(lockPath_);
  const QDeadlineTimer deadline(kReachTimeoutMs);
  for (;;) {
    if (lock_->tryLock(0)) {
      Listen();
      return true;
    }
    // A lock that cannot even be attempted (no such folder, no room) says nothing about
    // another instance; running unguarded beats not running.
    if (lock_->error() != QLockFile::LockFailedError) return true;
    if (AskRunningInstance() || deadline.hasExpired()) return false;
    QThread::msleep(kRetryPauseMs);
  }
}

void InstanceGuard::SetMainWindow(QWidget* window) { mainWindow_ = window; }

bool InstanceGuard::AskRunningInstance() const {
  sockaddr_un address;
  if (!AddressOf(serverPath_, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A connect to a busy listener waits no longer than this.
  const timeval connectTimeout{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectTimeout, sizeof connectTimeout);
  bool asked = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    asked = ::send(fd, kRequest, kRequestSize, MSG_NOSIGNAL) == kRequestSize;
    if (asked) {
      pollfd answer{fd, POLLIN, 0};
      if (::poll(&answer, 1, kAnswerTimeoutMs) > 0) {
        char ignored[sizeof kAnswer];
        [[maybe_unused]] const ssize_t n = ::read(fd, ignored, sizeof ignored);
      }
    }
  }
  ::close(fd);
  return asked;
}

void InstanceGuard::Listen() {
  sockaddr_un address;
  if (!AddressOf(serverPath_, address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // Only the lock holder listens, so a socket file found here is a crashed instance's.
  ::unlink(address.sun_path);
  // The socket file is the user's alone (the runtime folder is too).
  const mode_t mask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(mask);
  if (!bound || ::listen(fd, 16) != 0) {
    ::close(fd);
    return;
  }
  serverFd_ = fd;
  serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(serverNotifier_, &QSocketNotifier::activated, this, &InstanceGuard::AcceptClients);
}

void InstanceGuard::AcceptClients() {
  for (;;) {
    const int client = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return;
    Serve(client);
  }
}

void InstanceGuard::Serve(int fd) {
  // Only this user's own processes are heard.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
    ::close(fd);
    return;
  }
  auto* client = new Client(fd, this);
  connect(&client->Notifier(), &QSocketNotifier::activated, client, [this, client] {
    if (!client->ReadRequest()) return;
    BringForward();
    client->Answer();
  });
}

void InstanceGuard::BringForward() {
  QWidget* target = QApplication::activeModalWidget();
  if (!target) target = mainWindow_;
  if (!target) return;
  // A modal box over a minimized owner would stay out of sight with it.
  QWidget* owner = target->parentWidget() ? target->parentWidget()->window() : nullptr;
  if (owner && owner->isMinimized()) owner->showNormal();
  if (target->isMinimized() || target->isMaximized()) target->showNormal();
  target->raise();
  target->activateWindow();
}

}  // namespace glyphmint
