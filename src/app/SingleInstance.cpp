#include "app/SingleInstance.h"

#include <fcntl.h>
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
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "core/AppInfo.h"

namespace glyphmint {

namespace {

constexpr char kAnswer[] = "ok\n";
// Longer than any request a start of this program sends (see RequestLine).
constexpr qsizetype kMaxRequestSize = 512;

// A client that has not sent the whole request by then is dropped. A later start sends it
// right after connecting.
constexpr int kClientTimeoutMs = 1000;
// Connections taken from the queue in one turn of the event loop, so that a stream of them
// cannot hold up the window.
constexpr int kAcceptsPerTurn = 32;
// How long the listener rests when the process has no descriptor left to accept with.
constexpr int kNoDescriptorPauseMs = 200;
// How long a later start keeps trying to reach an instance whose lock it finds taken: the
// lock is taken before the server listens, so a start at the same moment may find the lock
// taken but nobody listening yet; and a running instance that is serving as many clients as
// it will closes further ones at once.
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

QString BaseName() { return QLatin1String(kAppTitle) + u'-' + QString::number(::geteuid()); }

// Opens path as a folder of this user's that nobody else may enter; -1 when it is not one.
// With makeIt the folder is made where it is missing, and one of the user's own that others
// may enter is closed to them; a folder of anybody else's is never used.
int OpenPrivateFolder(const QString& path, bool makeIt) {
  if (!path.startsWith(u'/')) return -1;
  const QByteArray name = QFile::encodeName(path);
  if (makeIt) ::mkdir(name.constData(), 0700);
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  bool usable = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  if (usable && (info.st_mode & 077) != 0) usable = makeIt && ::fchmod(fd, 0700) == 0;
  if (!usable) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The folder's path through its descriptor, short whatever the folder's own path; the
// folder's own path where /proc is not there to give one.
QString ReachedPath(int fd, const QString& path) {
  const QString viaFd = QStringLiteral("/proc/self/fd/%1").arg(fd);
  struct stat direct {}, reached {};
  if (::fstat(fd, &direct) == 0 && ::stat(QFile::encodeName(viaFd).constData(), &reached) == 0 &&
      direct.st_dev == reached.st_dev && direct.st_ino == reached.st_ino) {
    return viaFd;
  }
  return path;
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

  // Reads what has come in. True once a whole request is there, with its ids in ids; a
  // wrong byte, more than one request, too much or the end of the stream ends the client.
  bool ReadRequest(ActivationIds& ids) {
    char buffer[kMaxRequestSize];
    const ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(kMaxRequestSize - got_.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n <= 0) return Drop();
    got_.append(buffer, n);
    static const QByteArray kVerb = "raise";
    if (!got_.startsWith(kVerb.left(got_.size()))) return Drop();
    const qsizetype end = got_.indexOf('\n');
    if (end < 0) return got_.size() < kMaxRequestSize ? false : Drop();
    if (end != got_.size() - 1) return Drop();
    const std::optional<ActivationIds> parsed = ParseRequestLine(got_.left(end));
    if (!parsed) return Drop();
    ids = *parsed;
    return true;
  }

  void Answer() {
    ::send(fd_, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop();
  }

 private:
  bool Drop() {
    notifier_.setEnabled(false);
    deleteLater();
    return false;
  }

  int fd_;
  QSocketNotifier notifier_;
  QByteArray got_;
};

}  // namespace

InstanceGuard::InstanceGuard(ActivationIds ids, QObject* parent) : QObject(parent), ids_(std::move(ids)) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  folderFd_ = OpenPrivateFolder(runtime, false);
  if (folderFd_ >= 0) {
    folder_ = runtime;
  } else {
    // The cache folder may be shared by several machines (a home folder on the network),
    // so each machine has a folder of its own there.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString host = QSysInfo::machineHostName().replace(u'/', u'_');
    const QString own = cache + u'/' + QLatin1String(kAppTitle) + QStringLiteral("-runtime-") + host;
    if (!cache.isEmpty()) ::mkdir(QFile::encodeName(cache).constData(), 0700);
    folderFd_ = OpenPrivateFolder(own, true);
    if (folderFd_ >= 0) folder_ = own;
  }
  if (folderFd_ >= 0) reachedFolder_ = ReachedPath(folderFd_, folder_);
}

InstanceGuard::~InstanceGuard() {
  if (serverFd_ >= 0) {
    ::close(serverFd_);
    ::unlink(QFile::encodeName(reachedFolder_ + u'/' + BaseName() + QStringLiteral(".socket")).constData());
  }
  lock_.reset();  // its path runs through the folder's descriptor
  if (folderFd_ >= 0) ::close(folderFd_);
}

QString InstanceGuard::LockPath() const {
  return folder_.isEmpty() ? QString() : folder_ + u'/' + BaseName() + QStringLiteral(".lock");
}

QString InstanceGuard::ServerPath() const {
  return folder_.isEmpty() ? QString() : folder_ + u'/' + BaseName() + QStringLiteral(".socket");
}

bool InstanceGuard::TryBecomePrimary() {
  // Without a folder of the user's own there is nothing to check against; that is only ever
  // the user's own set-up (no home folder, or none that can be written), and running
  // unguarded beats not running.
  if (folderFd_ < 0) return true;
  // The default stale time stays: a lock whose holder has died, or whose file is unreadable
  // and old, is taken over; a live holder keeps a native lock on the file, which age alone
  // never breaks.
  lock_ = std::make_unique<QLockFile>(reachedFolder_ + u'/' + BaseName() + QStringLiteral(".lock"));
  const QDeadlineTimer deadline(kReachTimeoutMs);
  for (;;) {
    if (lock_->tryLock(0)) {
      Listen();
      return true;
    }
    // A lock that cannot even be attempted (no room) says nothing about another instance.
    if (lock_->error() != QLockFile::LockFailedError) return true;
    handedOver_ = AskRunningInstance();
    if (handedOver_ || deadline.hasExpired()) return false;
    QThread::msleep(kRetryPauseMs);
  }
}

void InstanceGuard::SetMainWindow(QWidget* window) { mainWindow_ = window; }

// True once the running instance has the request: it answered, or it took the request and
// has not answered yet. False when nobody listens, or the request was refused unread (the
// instance is serving as many clients as it will), so that it is worth asking again.
bool InstanceGuard::AskRunningInstance() const {
  sockaddr_un address;
  if (!AddressOf(reachedFolder_ + u'/' + BaseName() + QStringLiteral(".socket"), address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A connect to a busy listener waits no longer than this.
  const timeval connectTimeout{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectTimeout, sizeof connectTimeout);
  bool asked = false;
  const QByteArray request = RequestLine(ids_);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL) == request.size()) {
    pollfd answer{fd, POLLIN, 0};
    if (::poll(&answer, 1, kAnswerTimeoutMs) > 0) {
      char got[sizeof kAnswer] = {};
      asked = ::read(fd, got, sizeof got) > 0;
    } else {
      asked = true;
    }
  }
  ::close(fd);
  return asked;
}

void InstanceGuard::Listen() {
  sockaddr_un address;
  if (!AddressOf(reachedFolder_ + u'/' + BaseName() + QStringLiteral(".socket"), address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // Only the lock holder listens, so a socket file found here is a crashed instance's.
  ::unlink(address.sun_path);
  // The socket file is the user's alone (the folder is too).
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
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int client = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0) {
      if (clients_ < kMaxClients) {
        Serve(client);
      } else {
        ::close(client);
      }
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // The connection stays queued and would wake the event loop again at once, for as long
      // as no descriptor is free: rest a moment instead of spinning.
      serverNotifier_->setEnabled(false);
      QTimer::singleShot(kNoDescriptorPauseMs, serverNotifier_, [n = serverNotifier_] { n->setEnabled(true); });
    }
    return;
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
  ++clients_;
  connect(client, &QObject::destroyed, this, [this] { --clients_; });
  connect(&client->Notifier(), &QSocketNotifier::activated, client, [this, client] {
    ActivationIds ids;
    if (!client->ReadRequest(ids)) return;
    BringForward(ids);
    client->Answer();
  });
}

void InstanceGuard::BringForward(const ActivationIds& ids) {
  QWidget* target = QApplication::activeModalWidget();
  if (!target) target = mainWindow_;
  if (!target) return;
  // A modal box over a minimized owner would stay out of sight with it.
  QWidget* owner = target->parentWidget() ? target->parentWidget()->window() : nullptr;
  if (owner && owner->isMinimized()) owner->showNormal();
  if (target->isMinimized() || target->isMaximized()) target->showNormal();
  target->raise();
  ActivateWindow(target, ids);
}

}  // namespace glyphmint
