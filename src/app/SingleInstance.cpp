#include "app/SingleInstance.h"

#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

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

}  // namespace

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return;
  const QString base = dir + u'/' + QLatin1String(kAppTitle) + u'-' + QString::number(geteuid());
  lockPath_ = base + QStringLiteral(".lock");
  serverPath_ = base + QStringLiteral(".socket");
}

InstanceGuard::~InstanceGuard() = default;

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
  QLocalSocket socket;
  socket.connectToServer(serverPath_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  socket.write(kRequest, kRequestSize);
  if (socket.waitForBytesWritten(kConnectTimeoutMs)) socket.waitForReadyRead(kAnswerTimeoutMs);
  return true;
}

void InstanceGuard::Listen() {
  // Only the lock holder listens, so a socket file found here is a crashed instance's.
  QLocalServer::removeServer(serverPath_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_.nextPendingConnection()) Serve(client);
  });
  server_.listen(serverPath_);
}

void InstanceGuard::Serve(QLocalSocket* client) {
  const auto drop = [client] {
    client->abort();
    client->deleteLater();
  };
  QTimer::singleShot(kClientTimeoutMs, client, drop);
  connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
  const auto read = [this, client, drop] {
    // Peeking one byte past the request is enough to tell it from anything else.
    const QByteArray got = client->peek(kRequestSize + 1);
    const QByteArray request = QByteArray::fromRawData(kRequest, kRequestSize);
    if (got == request) {
      disconnect(client, nullptr, this, nullptr);  // one request per connection
      BringForward();
      client->write(kAnswer);
      client->disconnectFromServer();
    } else if (!request.startsWith(got)) {
      drop();
    }
  };
  connect(client, &QLocalSocket::readyRead, this, read);
  // Bytes that came in before the connections were made.
  if (client->bytesAvailable() > 0) read();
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
