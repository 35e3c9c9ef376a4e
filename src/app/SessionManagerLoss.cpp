#include "app/SessionManagerLoss.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/ICE/ICElib.h>

namespace glyphmint {

namespace {

// The connection is dead, and libICE answers every later call on it with an error. Its
// socket, though, stays readable at its end, and Qt, which watches it, would try to read it
// again at once, for ever. The socket's number is given a descriptor that never becomes
// readable instead; closing the connection at the end closes that one.
void ContinueWithoutSession(IceConn connection) {
  const int quiet = eventfd(0, EFD_CLOEXEC);
  if (quiet < 0) return;
  dup3(quiet, IceConnectionNumber(connection), O_CLOEXEC);
  close(quiet);
}

}  // namespace

void SurviveSessionManagerLoss() { IceSetIOErrorHandler(ContinueWithoutSession); }

}  // namespace glyphmint
