#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/Activation.h"

class QLockFile;
class QSocketNotifier;
class QWidget;

namespace glyphmint {

// One running instance per user. The running instance holds a lock file in a folder that is
// the user's alone and listens on a local socket there; both are named after the application
// title and the user id. A later start finds the lock taken, asks the running instance over
// the socket to bring its window forward, and ends.
//
// The folder is the runtime directory (XDG_RUNTIME_DIR) when that is a folder of this user's
// that nobody else may enter (owned by the user, no access for group or others); otherwise a
// folder of that kind that the guard makes in the user's cache folder. A folder that somebody
// else made or can write to is never used, so no other user can stand in for the running
// instance or keep the guard from working. The lock and the socket are reached through an open
// descriptor of the folder, so the socket's address stays short however long the folder's
// path is, and the folder cannot be swapped once it has been checked.
//
// The socket is a plain Unix-domain stream socket watched through Qt's event loop, which keeps
// Qt's network module (and the libraries it brings along) out of every start. The running
// instance serves a few clients at a time and closes any further one at once, so no number of
// connections can use up its descriptors.
class InstanceGuard : public QObject {
  Q_OBJECT

 public:
  // At most this many clients are served at once.
  static constexpr int kMaxClients = 4;

  // Chooses the folder as the environment stands at the time of the call. ids are what this
  // start passes on should another instance be running.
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

  // Empty when no folder could be used.
  QString FolderPath() const { return folder_; }
  QString LockPath() const;
  QString ServerPath() const;

 private:
  bool AskRunningInstance() const;
  void Listen();
  void AcceptClients();
  void Serve(int client);
  void BringForward(const ActivationIds& ids);

  ActivationIds ids_;
  QString folder_;
  int folderFd_ = -1;
  // The folder as this process reaches it: through its descriptor where /proc allows.
  QString reachedFolder_;
  std::unique_ptr<QLockFile> lock_;
  int serverFd_ = -1;
  QSocketNotifier* serverNotifier_ = nullptr;
  int clients_ = 0;
  bool handedOver_ = false;
  QPointer<QWidget> mainWindow_;
};

}  // namespace glyphmint
