#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <list>
#include <memory>
#include <vector>

#include "app/InstanceRequest.h"
#include "app/PrivateFolder.h"

class QFileSystemWatcher;
class QSocketNotifier;
class QWidget;

namespace glyphmint {

// One running instance per user: it holds a lock file and listens on a local socket in each
// of its places, folders only this user can reach (PrivateFolder): the runtime folder, and this
// machine's private folder in the cache folder. A start asks at every place before it takes
// any lock, so it finds an instance whose lock a cleaner removed or that started with another
// runtime folder; one that finds an instance asks it to bring its window forward
// (InstanceRequest) and ends.
//
// The lock is an flock(2) lock, which the kernel gives up with its holder, so a file left by a
// crash is in nobody's way. The instance removes at its end only the files it made (same device
// and inode), and makes a removed one again, so that a cleaner costs a later start a moment; a
// folder of its removed or moved away, it makes its files again in the folder a start now chooses.
//
// A plain Unix-domain socket on Qt's event loop keeps Qt's network module (and the libraries
// it brings) out of every start. Only the user's own processes are heard. A later start sends
// its request at once, so clients that hang get little time and the oldest unfinished one goes
// when kMaxClients are unfinished: no number of connections keeps a real start out or uses up
// the instance's descriptors.
class InstanceGuard : public QObject {
  Q_OBJECT

 public:
  // At most this many clients are unfinished at once.
  static constexpr int kMaxClients = 4;

  // Chooses the places as the environment stands at the time of the call. ids are what this
  // start passes on should another instance be running; display is the name of the display the
  // window shows on (DisplayName()), empty for none.
  explicit InstanceGuard(ActivationIds ids = {}, const QString& display = {}, QObject* parent = nullptr);
  ~InstanceGuard() override;

  // True when this process is now the running instance (or no folder can be used for the
  // check, in which case it runs unguarded). False when another instance runs: it has been
  // asked to come forward, and this process should end.
  bool TryBecomePrimary();

  // After TryBecomePrimary returned false: true when the running instance took the request,
  // false when it could not be reached in time (said on standard error).
  bool HandedOver() const { return handedOver_; }

  // The window brought forward on request while no modal window is open.
  void SetMainWindow(QWidget* window);

  // The lock file's path in the first place that holds one; empty when there is none.
  QString LockPath() const;
  // The socket this process listens on in the first place where it listens; empty while it
  // does not listen.
  QString ServerPath() const;

  // Closes the sockets and removes the lock files and sockets that are still this process's
  // own (those that a name still leads to); what another process made at their names stays.
  // The destructor does it too; for an end that skips destructors (exit() from inside the
  // event loop).
  void RemoveOwnFiles();

 private:
  class Client;
  struct Place;

  bool AskRunningInstance() const;
  bool Ask(const Place& place) const;
  // Takes the lock in every place; false when another process holds one (then none is kept).
  bool LockEveryPlace();
  void Listen(Place& place);
  // Makes again what a name of this process's no longer leads to.
  void Repair();
  // Moves what this process keeps in place to the folder that now stands where place's was.
  void Reopen(Place& place);
  void Watch(const Place& place);
  void AcceptClients(int serverFd, QSocketNotifier* notifier);
  void Serve(int fd);
  void Forget(Client* client);

  ActivationIds ids_;
  std::vector<std::unique_ptr<Place>> places_;  // in the order they are asked
  QFileSystemWatcher* watcher_ = nullptr;
  std::list<Client*> unfinished_;  // oldest first
  bool handedOver_ = false;
  QPointer<QWidget> mainWindow_;
};

}  // namespace glyphmint
