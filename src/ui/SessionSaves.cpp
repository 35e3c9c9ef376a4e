#include "ui/SessionSaves.h"

#include <dlfcn.h>

// Qt's headers come before libSM's, whose X11 names (Bool, Status) they cannot take.
#include <QCoreApplication>

#include <X11/SM/SMlib.h>

#include <deque>

namespace glyphmint {

namespace {

struct Request {
  SmcConn connection;
  int saveType;
  Bool shutdown;
  int interactStyle;
  Bool fast;
};

bool g_enabled = false;
// Qt's own save callback, which the one below passes each request on to.
SmcSaveYourselfProc g_qtSave = nullptr;
SmPointer g_qtData = nullptr;
bool g_answering = false;
SessionSave g_current;
std::deque<Request> g_waiting;

void Answer(const Request& request, bool waited) {
  g_answering = true;
  g_current = {request.shutdown != False, waited};
  g_qtSave(request.connection, g_qtData, request.saveType, request.shutdown, request.interactStyle, request.fast);
  g_current = {};
  if (g_waiting.empty()) {
    g_answering = false;
    return;
  }
  // The next request is taken up from the event loop, and requests that come meanwhile still
  // wait behind it. A program told to end while its question was open (a Die, a signal) runs
  // no event loop again, so it starts no new save on its way out.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        const Request next = g_waiting.front();
        g_waiting.pop_front();
        Answer(next, true);
      },
      Qt::QueuedConnection);
}

void OneAtATime(SmcConn connection, SmPointer, int saveType, Bool shutdown, int interactStyle, Bool fast) {
  const Request request{connection, saveType, shutdown, interactStyle, fast};
  if (g_answering) {
    // Called from inside the earlier request's question (its event loop reads the session
    // connection): taken up once that one has been answered.
    g_waiting.push_back(request);
    return;
  }
  Answer(request, false);
}

}  // namespace

SessionSave CurrentSessionSave() { return g_current; }

void AnswerSessionSavesOneAtATime() { g_enabled = true; }

}  // namespace glyphmint

// Qt's X11 platform opens its session connection through this name, which the executable
// exports ahead of libSM's: the save callback Qt gives is wrapped, everything else is
// libSM's own.
extern "C" SmcConn SmcOpenConnection(char* networkIdsList, SmPointer context, int xsmpMajorRev, int xsmpMinorRev,
                                     unsigned long mask, SmcCallbacks* callbacks, const char* previousId,
                                     char** clientIdRet, int errorLength, char* errorStringRet) {
  using Open = SmcConn (*)(char*, SmPointer, int, int, unsigned long, SmcCallbacks*, const char*, char**, int, char*);
  // libSM came with Qt's X11 platform, in that plugin's own scope, where RTLD_NEXT does not
  // look.
  static void* const libSm = dlopen("libSM.so.6", RTLD_LAZY | RTLD_LOCAL);
  static const auto libSmOpen = libSm != nullptr ? reinterpret_cast<Open>(dlsym(libSm, "SmcOpenConnection")) : nullptr;
  if (libSmOpen == nullptr) {
    if (errorLength > 0) errorStringRet[0] = '\0';
    return nullptr;
  }
  if (glyphmint::g_enabled && callbacks != nullptr && (mask & SmcSaveYourselfProcMask) != 0) {
    glyphmint::g_qtSave = callbacks->save_yourself.callback;
    glyphmint::g_qtData = callbacks->save_yourself.client_data;
    callbacks->save_yourself.callback = glyphmint::OneAtATime;
  }
  return libSmOpen(networkIdsList, context, xsmpMajorRev, xsmpMinorRev, mask, callbacks, previousId, clientIdRet,
                   errorLength, errorStringRet);
}
