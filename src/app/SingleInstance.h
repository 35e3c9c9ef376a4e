#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

class QLockFile;
class QSocketNotifier;
class QWidget;

namespace glyphmint {

// One running instance per user. The running instance holds a lock file in the user's
// runtime directory and listens on a local socket there that only the user can reach; both
// are named after the application title and the user id. A later start finds the lock taken,
// asks the running instance over the socket to bring its window forward, and ends.
// The socket is a plain Unix-domain stream socket watched through Qt's event loop, which keeps
// Qt's network module (and the libraries it brings along) out of every start.
class InstanceGuard : public QObject {
  Q_OBJECT

 public:
  // Works out the lock and socket paths from the runtime directory at the time of the call.
  explicit InstanceGuard(QObject* parent = nullptr);
  ~InstanceGuard() override;

  // True when this process is now the running instance (or no runtime directory can be used
  // for the check, in which case it runs unguarded). False when another instance runs: it
  // has been asked to come forward, and this process should end.
  bool TryBecomePrimary();

  // The window brought forward on request while no modal window is open.
  void SetMainWindow(QWidget* window);

  QString LockPath() const { return lockPath_; }
  QString ServerPath() const { return serverPath_; }

 private:
  bool AskRunningInstance() const;
  void Listen();
  void AcceptClients();
  void Serve(int client);
  void BringForward();

  QString lockPath_;
  QString serverPath_;
  std::unique_ptr<QLockFile> lock_;
  int serverFd_ = -1;
  QSocketNotifier* serverNotifier_ = nullptr;
  QPointer<QWidget> mainWindow_;
};

}  // namespace glyphmint
