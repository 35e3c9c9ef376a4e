#include "app/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "app/Activation.h"
#include "core/AppInfo.h"

namespace glyphmint {

namespace {

// A later start sends its whole request right after connecting; a client that has not by then is dropped.
constexpr int kClientTimeoutMs = 500;
// Connections taken in one turn of the event loop, so that a stream of them cannot hold up the window.
constexpr int kAcceptsPerTurn = 32;
// How long the listener rests when the process has no descriptor left to accept with.
constexpr int kNoDescriptorPauseMs = 200;
// How long a later start keeps trying to reach an instance whose lock it finds taken: the lock is taken before the
// server listens, so a start at the same moment may find nobody listening yet; and a hanging client may push it out.
constexpr int kReachTimeoutMs = 3000;
constexpr int kRetryPauseMs = 50;
constexpr int kConnectTimeoutMs = 1000;
// How long a later start waits for the answer; the request is delivered either way (the window may still be loading).
constexpr int kAnswerTimeoutMs = 2000;

QString BaseName() { return QLatin1String(kAppTitle) + u'-' + QString::number(::geteuid()); }
QString LockName() { return BaseName() + QStringLiteral(".lock"); }
QString SocketName() { return BaseName() + QStringLiteral(".socket"); }

// The socket address of a path; false when the path does not fit one.
bool AddressOf(const QString& path, sockaddr_un& address) {
  const QByteArray bytes = QFile::encodeName(path);
  address = {};
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

}  // namespace

// One client of the running instance: gathers the request; closed once answered, on anything else, late or pushed out.
class InstanceGuard::Client final : public QObject {
 public:
  Client(int fd, InstanceGuard& guard) : QObject(&guard), fd_(fd), guard_(guard), notifier_(fd, QSocketNotifier::Read, this) {
    QTimer::singleShot(kClientTimeoutMs, this, &Client::Drop);
    connect(&notifier_, &QSocketNotifier::activated, this, &Client::ReadMore);
  }
  ~Client() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads what has come in; a whole request is served and answered.
  void ReadMore() {
    char buffer[kMaxRequestSize + 1];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(kMaxRequestSize + 1 - got_.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) return Drop();
      got_.append(buffer, n);
      const RequestReading request = ReadRequest(got_);
      if (request.status == RequestReading::kBad) return Drop();
      if (request.status == RequestReading::kComplete) {
        BringForward(guard_.mainWindow_, request.ids);
        ::send(fd_, kRequestAnswer, sizeof kRequestAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        return Drop();
      }
    }
  }

  // Closes the connection at once and deletes the client later.
  void Drop() {
    if (fd_ < 0) return;
    guard_.Forget(this);
    notifier_.setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    deleteLater();
  }

  bool Open() const { return fd_ >= 0; }

 private:
  int fd_;
  InstanceGuard& guard_;
  QSocketNotifier notifier_;
  QByteArray got_;
};

InstanceGuard::InstanceGuard(ActivationIds ids, QObject* parent)
    : QObject(parent), ids_(std::move(ids)), lockFolder_(PrivateFolder::ForFile(LockName())) {}

InstanceGuard::~InstanceGuard() {
  unfinished_.clear();  // the clients go with this object, unanswered
  if (serverFd_ >= 0) {
    ::close(serverFd_);
    ::unlink(QFile::encodeName(socketFolder_->ReachedPathOf(SocketName())).constData());
  }
  lock_.reset();  // its path runs through the folder's descriptor
}

QString InstanceGuard::LockPath() const { return lockFolder_.PathOf(LockName()); }

QString InstanceGuard::ServerPath() const { return serverFd_ >= 0 ? socketFolder_->PathOf(SocketName()) : QString(); }

bool InstanceGuard::TryBecomePrimary() {
  // Without a folder of the user's own there is nothing to check against; that is only ever the user's own set-up
  // (no home folder, or none that can be written), and running unguarded beats not running.
  if (!lockFolder_.IsValid()) return true;
  // The default stale time stays: a lock whose holder has died, or whose file is unreadable and old, is taken
  // over; a live holder keeps a native lock on the file, which age alone never breaks.
  lock_ = std::make_unique<QLockFile>(lockFolder_.ReachedPathOf(LockName()));
  const QDeadlineTimer deadline(kReachTimeoutMs);
  for (;;) {
    if (lock_->tryLock(0)) {
      if (!Listen(lockFolder_)) {
        cacheFolder_ = PrivateFolder::InCache(true);
        if (cacheFolder_.IsValid() && cacheFolder_.Path() != lockFolder_.Path()) Listen(cacheFolder_);
      }
      return true;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
      // No lock can be made in this folder (no room or no inode left, no write access): the cache folder's private
      // folder takes it, as for every start that meets the same folder; where that fails too, the start runs.
      if (!MoveLockToCacheFolder()) return true;
      continue;
    }
    handedOver_ = AskRunningInstance();
    if (handedOver_ || deadline.hasExpired()) return false;
    QThread::msleep(kRetryPauseMs);
  }
}

void InstanceGuard::SetMainWindow(QWidget* window) { mainWindow_ = window; }

bool InstanceGuard::MoveLockToCacheFolder() {
  PrivateFolder cache = PrivateFolder::InCacheForFile(LockName());
  if (!cache.IsValid() || cache.Path() == lockFolder_.Path()) return false;
  lock_.reset();  // its path runs through the old folder's descriptor
  lockFolder_ = std::move(cache);
  lock_ = std::make_unique<QLockFile>(lockFolder_.ReachedPathOf(LockName()));
  return true;
}

// Asks beside the lock, then in the cache folder, where the instance listens when it made no socket beside the lock.
bool InstanceGuard::AskRunningInstance() {
  if (Ask(lockFolder_)) return true;
  if (!cacheFolder_.IsValid()) cacheFolder_ = PrivateFolder::InCache(false);
  return cacheFolder_.IsValid() && cacheFolder_.Path() != lockFolder_.Path() && Ask(cacheFolder_);
}

// True once the running instance listening in folder has the request: it answered, or it took the request and has not
// answered yet. False when nobody listens there, or the request was dropped unread, so that it is worth asking again.
bool InstanceGuard::Ask(const PrivateFolder& folder) const {
  sockaddr_un address;
  if (!AddressOf(folder.ReachedPathOf(SocketName()), address)) return false;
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
      char got[sizeof kRequestAnswer] = {};
      asked = ::read(fd, got, sizeof got) > 0;
    } else {
      asked = true;
    }
  }
  ::close(fd);
  return asked;
}

bool InstanceGuard::Listen(const PrivateFolder& folder) {
  sockaddr_un address;
  if (!AddressOf(folder.ReachedPathOf(SocketName()), address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Only the lock holder listens, so a socket file found here is a crashed instance's.
  ::unlink(address.sun_path);
  // The socket file is the user's alone (the folder is too).
  const mode_t mask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(mask);
  if (!bound || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  serverFd_ = fd;
  socketFolder_ = &folder;
  serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(serverNotifier_, &QSocketNotifier::activated, this, &InstanceGuard::AcceptClients);
  return true;
}

void InstanceGuard::AcceptClients() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int client = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0) {
      Serve(client);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // The connection stays queued and would wake the event loop again at once, for as long as no descriptor is
      // free: rest a moment instead of spinning.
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
  auto* client = new Client(fd, *this);
  unfinished_.push_back(client);
  // A later start has usually sent its request by now.
  client->ReadMore();
  if (client->Open() && unfinished_.size() > static_cast<std::size_t>(kMaxClients)) unfinished_.front()->Drop();
}

void InstanceGuard::Forget(Client* client) { unfinished_.remove(client); }

}  // namespace glyphmint
