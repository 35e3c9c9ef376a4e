#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/Activation.h"
#include "app/XdgFolders.h"
#include "core/AppInfo.h"
#include "files/FileCalls.h"

namespace glyphmint {

namespace {

// A later start sends its whole request right after connecting; a client that has not by then is dropped.
constexpr int kClientTimeoutMs = 500;
// Connections taken in one turn of the event loop, so that a stream of them cannot hold up the window.
constexpr int kAcceptsPerTurn = 32;
// How long the listener rests when the process has no descriptor left to accept with.
constexpr int kNoDescriptorPauseMs = 200;
// How long a later start keeps trying to reach an instance whose lock it finds taken: the lock is taken before the
// server listens, so a start at the same moment may find nobody listening yet; a hanging client may push it out; and
// an instance whose socket was removed makes it again a moment later.
constexpr int kReachTimeoutMs = 3000;
constexpr int kRetryPauseMs = 50;
constexpr int kConnectTimeoutMs = 1000;
// How long a later start waits for the answer; the request is delivered either way (the window may still be loading).
constexpr int kAnswerTimeoutMs = 2000;

// The application title and the user id, then the display's name (a "/" of a path made "_").
QString BaseName(QString display) {
  const QString user = QLatin1String(kAppTitle) + u'-' + QString::number(::geteuid());
  return display.isEmpty() ? user : user + u'-' + display.replace(u'/', u'_');
}

// The socket address of a path; false when the path does not fit one.
bool AddressOf(const QString& path, sockaddr_un& address) {
  const QByteArray bytes = QFile::encodeName(path);
  address = {};
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

// Whether path itself (a link is not followed) still leads to the file that `made` describes: a name that leads
// elsewhere now is no longer this process's.
bool LeadsTo(const QByteArray& path, const struct stat& made) {
  struct stat now {};
  return ::lstat(path.constData(), &now) == 0 && SameFile(now, made);
}

// Removes a socket file at address that nobody listens on any more (its instance has ended); one that somebody
// still listens on, and anything that is no socket, stays.
void RemoveDeadSocket(const sockaddr_un& address) {
  struct stat info {};
  if (::lstat(address.sun_path, &info) != 0 || !S_ISSOCK(info.st_mode)) return;
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return;
  const bool dead = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                    errno == ECONNREFUSED;
  ::close(probe);
  if (dead) ::unlink(address.sun_path);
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

// A folder where the instance keeps a lock and a socket, and what it made there.
struct InstanceGuard::Place {
  Place(PrivateFolder f, QString base, bool cache)
      : folder(std::move(f)),
        lockName(base + QStringLiteral(".lock")),
        socketName(base + QStringLiteral(".socket")),
        inCache(cache) {}

  // The folder a start would choose now for this place; none where it can no longer be used.
  PrivateFolder Choose() const {
    if (inCache) return PrivateFolder::InCacheForFile(lockName);
    PrivateFolder runtime = PrivateFolder::Open(folder.Path());
    return runtime.RemoveUnlessRegularFile(lockName) ? std::move(runtime) : PrivateFolder();
  }

  QByteArray Reached(const QString& name) const { return QFile::encodeName(folder.ReachedPathOf(name)); }
  // Whether name still leads to the file id.
  bool Leads(const QString& name, const struct stat& made) const { return LeadsTo(Reached(name), made); }

  enum class Lock { kTaken, kHeld, kImpossible };
  // Opens the lock file (made with flags O_CREAT, or O_CREAT | O_EXCL to make only a new one) and locks it.
  Lock TakeLock(int flags) {
    const QByteArray path = Reached(lockName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0600);
    if (fd < 0) return errno == EEXIST ? Lock::kHeld : Lock::kImpossible;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return Lock::kImpossible;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return held ? Lock::kHeld : Lock::kImpossible;
    }
    // The holder before removes its file at its end, and may have done so between the open and the lock: a lock on a
    // file that no name leads to keeps nobody out.
    if (!LeadsTo(path, info)) {
      ::close(fd);
      return Lock::kHeld;
    }
    lockFd = fd;
    lockFile = info;
    return Lock::kTaken;
  }

  // Removes the lock file while it is this process's own and the lock is still held, then gives the lock up.
  void ReleaseLock() {
    if (lockFd < 0) return;
    if (Leads(lockName, lockFile)) ::unlink(Reached(lockName).constData());
    ::close(lockFd);
    lockFd = -1;
  }

  // Removes the socket file while it is this process's own, and stops listening.
  void RemoveOwnSocket() {
    if (serverFd >= 0 && Leads(socketName, socketFile)) ::unlink(Reached(socketName).constData());
    CloseServer();
  }

  void CloseServer() {
    if (serverFd < 0) return;
    delete notifier;
    notifier = nullptr;
    ::close(serverFd);
    serverFd = -1;
  }

  PrivateFolder folder;
  QString lockName;
  QString socketName;
  bool inCache;  // the private folder in the cache folder; otherwise the runtime folder
  int lockFd = -1;
  struct stat lockFile {};  // what the lock's name led to when it was taken
  int serverFd = -1;
  struct stat socketFile {};  // what the socket's name led to when it was bound
  QSocketNotifier* notifier = nullptr;
};

InstanceGuard::InstanceGuard(ActivationIds ids, const QString& display, QObject* parent)
    : QObject(parent), ids_(std::move(ids)) {
  const QString base = BaseName(display);
  const QString lock = base + QStringLiteral(".lock");
  PrivateFolder runtime = PrivateFolder::Open(RuntimeFolder());
  const QString runtimePath = runtime.Path();
  if (runtime.IsValid() && runtime.RemoveUnlessRegularFile(lock)) {
    places_.push_back(std::make_unique<Place>(std::move(runtime), base, false));
  }
  PrivateFolder cache = PrivateFolder::InCacheForFile(lock);
  if (cache.IsValid() && cache.Path() != runtimePath) {
    places_.push_back(std::make_unique<Place>(std::move(cache), base, true));
  }
}

InstanceGuard::~InstanceGuard() {
  unfinished_.clear();  // the clients go with this object, unanswered
  RemoveOwnFiles();
}

QString InstanceGuard::LockPath() const {
  for (const auto& place : places_) {
    if (place->lockFd >= 0) return place->folder.PathOf(place->lockName);
  }
  return places_.empty() ? QString() : places_.front()->folder.PathOf(places_.front()->lockName);
}

QString InstanceGuard::ServerPath() const {
  for (const auto& place : places_) {
    if (place->serverFd >= 0) return place->folder.PathOf(place->socketName);
  }
  return {};
}

void InstanceGuard::RemoveOwnFiles() {
  delete watcher_;
  watcher_ = nullptr;
  for (const auto& place : places_) place->RemoveOwnSocket();
  for (const auto& place : places_) place->ReleaseLock();
}

bool InstanceGuard::TryBecomePrimary() {
  // Without a folder of the user's own there is nothing to check against; that is only ever the user's own set-up
  // (no home folder, or none that can be written), and running unguarded beats not running.
  if (places_.empty()) return true;
  const QDeadlineTimer deadline(kReachTimeoutMs);
  for (;;) {
    handedOver_ = AskRunningInstance();
    if (handedOver_) return false;
    if (LockEveryPlace()) break;
    if (deadline.hasExpired()) {
      // Said, for no window comes: the instance may be stopped (SIGSTOP, a debugger) or wedged.
      static constexpr char kLine[] = "glyphmint: the running instance does not answer; no window is shown\n";
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
      return false;
    }
    QThread::msleep(kRetryPauseMs);
  }
  watcher_ = new QFileSystemWatcher(this);
  for (const auto& place : places_) {
    if (place->lockFd < 0) continue;
    Listen(*place);
    Watch(*place);
  }
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &InstanceGuard::Repair);
  return true;
}

void InstanceGuard::SetMainWindow(QWidget* window) { mainWindow_ = window; }

bool InstanceGuard::AskRunningInstance() const {
  for (const auto& place : places_) {
    if (Ask(*place)) return true;
  }
  return false;
}

// True once the running instance listening in place has the request: it answered, or it took the request and has not
// answered yet. False when nobody listens there, or the request was dropped unread, so that it is worth asking again.
bool InstanceGuard::Ask(const Place& place) const {
  sockaddr_un address;
  if (!AddressOf(place.folder.ReachedPathOf(place.socketName), address)) return false;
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

bool InstanceGuard::LockEveryPlace() {
  for (const auto& place : places_) {
    // A place where no lock can be made (no room or no inode left, no write access) is left out; the others keep
    // every start that shares one of them out.
    if (place->TakeLock(O_CREAT) == Place::Lock::kHeld) {
      for (const auto& taken : places_) taken->ReleaseLock();
      return false;
    }
  }
  return true;
}

void InstanceGuard::Listen(Place& place) {
  sockaddr_un address;
  if (!AddressOf(place.folder.ReachedPathOf(place.socketName), address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  RemoveDeadSocket(address);
  // The socket file is the user's alone (the folder is too).
  const mode_t mask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(mask);
  struct stat info {};
  if (!bound || ::listen(fd, 16) != 0 || ::lstat(address.sun_path, &info) != 0) {
    ::close(fd);
    return;
  }
  place.serverFd = fd;
  place.socketFile = info;
  place.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(place.notifier, &QSocketNotifier::activated, this,
          [this, fd, notifier = place.notifier] { AcceptClients(fd, notifier); });
}

void InstanceGuard::Repair() {
  for (const auto& place : places_) {
    if (place->lockFd >= 0 && !place->folder.StillAtItsPath()) Reopen(*place);
    if (place->lockFd >= 0 && !place->Leads(place->lockName, place->lockFile)) {
      // Made again where the name is free, so that a start at the same moment as another still meets it; the lock
      // on the old file is kept until then.
      const int old = place->lockFd;
      if (place->TakeLock(O_CREAT | O_EXCL) == Place::Lock::kTaken) ::close(old);
    }
    if (place->serverFd >= 0 && !place->Leads(place->socketName, place->socketFile)) {
      place->CloseServer();
      Listen(*place);
    }
  }
}

void InstanceGuard::Reopen(Place& place) {
  // What was made in the old folder goes, where it still is (the folder moved away): the new one's files alone lead
  // a later start here.
  place.RemoveOwnSocket();
  place.ReleaseLock();
  place.folder = place.Choose();
  if (!place.folder.IsValid() || place.TakeLock(O_CREAT) != Place::Lock::kTaken) return;
  Listen(place);
  Watch(place);
}

void InstanceGuard::Watch(const Place& place) {
  // The folder for what happens to the files in it; the cache folder above a private folder for that folder's own
  // move, which a cleaner of the cache may do (a folder's watch is told of its removal, not of its move).
  const QString path = place.folder.Path();
  QStringList watched{path};
  if (place.inCache) watched << QFileInfo(path).path();
  for (const QString& folder : watched) {
    if (!watcher_->directories().contains(folder)) watcher_->addPath(folder);
  }
}

void InstanceGuard::AcceptClients(int serverFd, QSocketNotifier* notifier) {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int client = ::accept4(serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0) {
      Serve(client);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // The connection stays queued and would wake the event loop again at once, for as long as no descriptor is
      // free: rest a moment instead of spinning.
      notifier->setEnabled(false);
      QTimer::singleShot(kNoDescriptorPauseMs, notifier, [notifier] { notifier->setEnabled(true); });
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
