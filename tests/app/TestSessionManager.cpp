#include "TestSessionManager.h"

#include <QSocketNotifier>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <cstring>

// After every Qt header: libSM's headers define Status and Bool.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

static_assert(static_cast<int>(glyphmint::test::Interact::None) == SmInteractStyleNone);
static_assert(static_cast<int>(glyphmint::test::Interact::Errors) == SmInteractStyleErrors);
static_assert(static_cast<int>(glyphmint::test::Interact::Any) == SmInteractStyleAny);

namespace glyphmint::test {

namespace {

// No authentication: only this machine's local socket is handed out.
Bool AnyHost(char*) { return True; }

// libICE's own handler ends the process when a connection breaks.
void IgnoreIoError(IceConn) {}

TestSessionManager* From(SmPointer p) { return static_cast<TestSessionManager*>(p); }
IceConn Ice(void* p) { return static_cast<IceConn>(p); }
SmsConn Sms(void* p) { return static_cast<SmsConn>(p); }

}  // namespace

struct TestSessionManager::Callbacks {
  static Status NewClient(SmsConn conn, SmPointer self, unsigned long* mask, SmsCallbacks* callbacks, char** failure);
};

TestSessionManager::TestSessionManager() {
  IceSetIOErrorHandler(IgnoreIoError);
  // libICE writes with write(): a client that has gone would end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  char error[256] = {};
  if (!SmsInitialize("glyphmint-test", "1", &Callbacks::NewClient, this, AnyHost, sizeof error, error)) {
    error_ = QString::fromLocal8Bit(error);
    return;
  }
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&listenerCount_, &listeners, sizeof error, error)) {
    error_ = QString::fromLocal8Bit(error);
    return;
  }
  listeners_ = reinterpret_cast<void**>(listeners);
  for (int i = 0; i < listenerCount_; ++i) {
    IceListenObj listener = listeners[i];
    IceSetHostBasedAuthProc(listener, AnyHost);
    auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(listener), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, listener] { Accept(listener); });
    listenNotifiers_.push_back(notifier);
  }
  char* ids = IceComposeNetworkIdList(listenerCount_, listeners);
  QStringList local;
  for (const QString& id : QString::fromLatin1(ids).split(u',')) {
    if (id.startsWith(QLatin1String("local/"))) local << id;
  }
  std::free(ids);
  address_ = local.join(u',');
  if (address_.isEmpty()) error_ = QStringLiteral("no local ICE socket");
}

TestSessionManager::~TestSessionManager() {
  Drop();
  while (!connections_.empty()) Close(connections_.front().first);
  for (QSocketNotifier* n : listenNotifiers_) delete n;
  if (listeners_ != nullptr) IceFreeListenObjs(listenerCount_, reinterpret_cast<IceListenObj*>(listeners_));
}

// Every connection is taken and heard (a start may probe the manager and close again before it
// connects for real); the first that registers is the client.
void TestSessionManager::Accept(void* listener) {
  IceAcceptStatus status = IceAcceptFailure;
  IceConn conn = IceAcceptConnection(static_cast<IceListenObj>(listener), &status);
  if (conn == nullptr || status != IceAcceptSuccess) {
    if (conn != nullptr) IceCloseConnection(conn);
    return;
  }
  auto* notifier = new QSocketNotifier(IceConnectionNumber(conn), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this, conn] { Process(conn); });
  connections_.push_back({conn, notifier});
}

void TestSessionManager::Process(void* conn) {
  if (IceProcessMessages(Ice(conn), nullptr, nullptr) != IceProcessMessagesIOError) return;
  if (conn == ice_) {
    connectionClosed = true;
    Drop();
  } else {
    Close(conn);
  }
}

void TestSessionManager::Close(void* conn) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->first != conn) continue;
    it->second->setEnabled(false);
    it->second->deleteLater();
    connections_.erase(it);
    break;
  }
  IceSetShutdownNegotiation(Ice(conn), False);
  IceCloseConnection(Ice(conn));
}

void TestSessionManager::Drop() {
  if (client_ != nullptr) SmsCleanUp(Sms(client_));
  client_ = nullptr;
  if (ice_ != nullptr) Close(ice_);
  ice_ = nullptr;
}

void TestSessionManager::SaveYourself(bool shutdown, Interact style) {
  if (client_ == nullptr) return;
  shutdown_ = shutdown;
  cancelled_ = false;
  SmsSaveYourself(Sms(client_), SmSaveBoth, shutdown ? True : False, static_cast<int>(style), False);
  IceFlush(Ice(ice_));
}

void TestSessionManager::GrantInteraction() {
  if (client_ == nullptr || !interactPending_) return;
  interactPending_ = false;
  SmsInteract(Sms(client_));
  IceFlush(Ice(ice_));
}

void TestSessionManager::Die() {
  if (client_ == nullptr) return;
  dieSent = true;
  SmsDie(Sms(client_));
  IceFlush(Ice(ice_));
}

void TestSessionManager::Vanish() { Drop(); }

void TestSessionManager::ShutdownCancelled() {
  if (client_ == nullptr) return;
  cancelled_ = true;
  shutdownCancelledSent = true;
  SmsShutdownCancelled(Sms(client_));
  IceFlush(Ice(ice_));
}

Status TestSessionManager::Callbacks::NewClient(SmsConn conn, SmPointer self, unsigned long* mask, SmsCallbacks* cb,
                                     char** failure) {
  TestSessionManager* sm = From(self);
  if (sm->client_ != nullptr) {
    *failure = strdup("one client only");
    return 0;
  }
  sm->client_ = conn;
  sm->ice_ = SmsGetIceConnection(conn);
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  cb->register_client.manager_data = self;
  cb->register_client.callback = [](SmsConn c, SmPointer p, char* previousId) -> Status {
    std::free(previousId);
    char* id = SmsGenerateClientID(c);
    const Status done = SmsRegisterClientReply(c, id);
    std::free(id);
    From(p)->registered = true;
    return done;
  };
  cb->interact_request.manager_data = self;
  cb->interact_request.callback = [](SmsConn c, SmPointer p, int) {
    TestSessionManager* m = From(p);
    ++m->interactRequests;
    if (m->grantsInteraction) {
      SmsInteract(c);
    } else {
      m->interactPending_ = true;
    }
  };
  cb->interact_done.manager_data = self;
  cb->interact_done.callback = [](SmsConn c, SmPointer p, Bool cancel) {
    TestSessionManager* m = From(p);
    m->interactDone.push_back(cancel != False);
    if (cancel != False && m->shutdown_ && !m->cancelled_) {
      m->cancelled_ = true;
      m->shutdownCancelledSent = true;
      SmsShutdownCancelled(c);
    }
  };
  cb->save_yourself_request.manager_data = self;
  cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
  cb->save_yourself_phase2_request.manager_data = self;
  cb->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); };
  cb->save_yourself_done.manager_data = self;
  cb->save_yourself_done.callback = [](SmsConn c, SmPointer p, Bool success) {
    TestSessionManager* m = From(p);
    m->saveDone.push_back(success != False);
    if (!m->shutdown_) {
      SmsSaveComplete(c);
    } else if (!m->cancelled_) {
      m->dieSent = true;
      SmsDie(c);
    }
  };
  cb->close_connection.manager_data = self;
  cb->close_connection.callback = [](SmsConn, SmPointer p, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    From(p)->connectionClosed = true;
    From(p)->Drop();
  };
  cb->set_properties.manager_data = self;
  cb->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    std::free(props);
  };
  cb->delete_properties.manager_data = self;
  cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
  };
  cb->get_properties.manager_data = self;
  cb->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
  return 1;
}

}  // namespace glyphmint::test
