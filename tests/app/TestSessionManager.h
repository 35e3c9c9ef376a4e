#pragma once

// A small X session manager (XSMP, through libSM's server side) for tests of what the real
// program does when the desktop session is saved or ends. It accepts clients on a local ICE
// socket, grants every interaction (at once, unless told to wait) and follows the protocol's ordinary road: after a
// shutdown's save it tells the client to die unless the shutdown was cancelled, after a
// checkpoint it reports the save complete. It records what the client sent.
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace glyphmint::test {

// The protocol's interaction styles (libSM's headers define names that clash with Qt's).
enum class Interact { None = 0, Errors = 1, Any = 2 };

class TestSessionManager final : public QObject {
 public:
  TestSessionManager();
  ~TestSessionManager() override;
  TestSessionManager(const TestSessionManager&) = delete;
  TestSessionManager& operator=(const TestSessionManager&) = delete;

  // The value of SESSION_MANAGER for clients; empty when listening failed (see Error()).
  QString Address() const { return address_; }
  QString Error() const { return error_; }

  // Asks the client to save both its state and its data; a logout when shutdown.
  void SaveYourself(bool shutdown, Interact style);
  // Lets the client interact, when it asked while grantsInteraction was false.
  void GrantInteraction();
  // Tells the client to die now, whatever it said.
  void Die();
  // Drops the client's connection, as a session manager that crashes does.
  void Vanish();
  // Tells the client that the logout it is saving for has been called off.
  void ShutdownCancelled();

  // Whether a request to interact is granted at once.
  bool grantsInteraction = true;

  // What happened, in the order the client sent it.
  bool registered = false;
  int interactRequests = 0;
  std::vector<bool> interactDone;  // each InteractDone's cancel-shutdown flag
  std::vector<bool> saveDone;      // each SaveYourselfDone's success flag
  bool dieSent = false;
  bool shutdownCancelledSent = false;
  bool connectionClosed = false;  // the client closed its connection

 private:
  struct Callbacks;
  void Accept(void* listener);
  void Process(void* conn);
  void Close(void* conn);
  void Drop();

  void** listeners_ = nullptr;  // IceListenObj
  int listenerCount_ = 0;
  std::vector<QSocketNotifier*> listenNotifiers_;
  std::vector<std::pair<void*, QSocketNotifier*>> connections_;  // every open IceConn, heard
  void* ice_ = nullptr;     // the client's IceConn
  void* client_ = nullptr;  // SmsConn
  bool shutdown_ = false;
  bool cancelled_ = false;
  bool interactPending_ = false;
  QString address_;
  QString error_;
};

}  // namespace glyphmint::test
