#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <list>
#include <memory>

#include "app/InstanceRequest.h"
#include "app/PrivateFolder.h"

class QLockFile;
class QSocketNotifier;
class QWidget;

namespace glyphmint {

// One running instance per user. The running instance holds a lock file in a private folder
// (PrivateFolder) and listens on a local socket; both are named after the application title and
// the user id. A later start finds the lock taken, asks the running instance over the socket
// to bring its window forward (InstanceRequest), and ends.
//
// The lock's folder is the runtime folder (RuntimeFolder()) when that is a private folder
// where nothing but a regular file stands at the lock's name, otherwise this machine's private
// folder in the cache folder (PrivateFolder::ForFile), which also takes the lock when none can be
// made in the runtime folder (no room, no write access). The socket lies beside the lock;
// where it cannot be made there (its address does not fit, or binding is refused), in the cache
// folder's private folder, and a later start asks at both places.
//
// The socket is a plain Unix-domain stream socket watched through Qt's event loop, which keeps
// Qt's network module (and the libraries it brings along) out of every start. Only the user's
// own processes are heard. A later start sends its request right after connecting, so a client
// that has not sent a whole request is given little time, and a new client pushes out the
// oldest unfinished one when kMaxClients are unfinished: clients that hang cannot keep a real
// start out, and no number of connections can use up the instance's descriptors.
class InstanceGuard : public QObject {
  Q_OBJECT

 public:
  // At most this many clients are unfinished at once.
  static constexpr int kMaxClients = 4;

  // Chooses the lock's folder as the environment stands at the time of the call. ids are what
  // this start passes on should another instance be running.
  explicit InstanceGuard(ActivationIds ids = {}, QObject* parent = nullptr);
  ~InstanceGuard() override;

  // True when this process is now the running instance (or no folder can be used for the
  // check, in which case it runs unguarded). False when another instance runs: it has been
  // asked to come forward, and this process should end.
  bool TryBecomePrimary();

  // After TryBecomePrimary returned false: true when the running instance took the request,
  // false when it could not be reached in time.
  bool HandedOver() const { return handedOver_; }

  // The window brought forward on request while no modal window is open.
  void SetMainWindow(QWidget* window);

  // The lock file's path; empty when no folder could be used.
  QString LockPath() const;
  // The socket this process listens on; empty while it does not listen.
  QString ServerPath() const;

 private:
  class Client;

  // Takes the cache folder's private folder for the lock; false when there is no other.
  bool MoveLockToCacheFolder();
  bool AskRunningInstance();
  bool Ask(const PrivateFolder& folder) const;
  bool Listen(const PrivateFolder& folder);
  void AcceptClients();
  void Serve(int fd);
  void Forget(Client* client);

  ActivationIds ids_;
  PrivateFolder lockFolder_;
  PrivateFolder cacheFolder_;  // a later start's second place to ask, or the server's stand-in
  const PrivateFolder* socketFolder_ = nullptr;
  std::unique_ptr<QLockFile> lock_;
  int serverFd_ = -1;
  QSocketNotifier* serverNotifier_ = nullptr;
  std::list<Client*> unfinished_;  // oldest first
  bool handedOver_ = false;
  QPointer<QWidget> mainWindow_;
};

}  // namespace glyphmint
