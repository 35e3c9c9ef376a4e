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

// One running instance per user: it holds a lock file and listens on a local socket, both in a
// folder only this user can reach (PrivateFolder), so that a later start asks it to bring its
// window forward (InstanceRequest) and ends. The runtime folder comes first; the cache
// folder's private folder stands in wherever the runtime folder cannot serve, and a later start
// asks at both places.
//
// A plain Unix-domain socket on Qt's event loop keeps Qt's network module (and the libraries
// it brings) out of every start. Only the user's own processes are heard. A later start sends
// its request at once, so clients that hang get little time and the oldest unfinished one
// goes when kMaxClients are unfinished: no number of connections keeps a real start out or
// uses up the instance's descriptors.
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
