#include "app/QuitOnSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace glyphmint {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The signals that end the program: those of kSignals that it did not find ignored. A
// blocked signal is kept for the signalfd even where its disposition ignores it, so an
// ignored one is left out of the set, and so neither blocked nor read.
sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kSignals) {
    struct sigaction found {};
    if (::sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
    sigaddset(&set, number);
  }
  return set;
}

// What the program found at its start, given back to every child it forks.
sigset_t foundMask;
struct sigaction foundFileSizeAction {};
bool changed = false;

extern "C" void RestoreInChild() {
  if (!changed) return;
  ::sigaction(SIGXFSZ, &foundFileSizeAction, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &foundMask, nullptr);
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent), quit_(QuitSignals()) {
  const sigset_t& quit = quit_;
  ::pthread_sigmask(SIG_BLOCK, &quit, &foundMask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &foundFileSizeAction);
  changed = true;
  static const bool registered = ::pthread_atfork(nullptr, nullptr, RestoreInChild) == 0;
  (void)registered;
  // Without a descriptor (none left) the signals wait unhandled until the program ends.
  signalFd_ = ::signalfd(-1, &quit, SFD_NONBLOCK | SFD_CLOEXEC);
}

QuitOnSignals::~QuitOnSignals() {
  delete notifier_;
  if (signalFd_ >= 0) ::close(signalFd_);
  // The three signals stay blocked: one that comes now is dropped with the process, which
  // ends with the status of the end that is under way.
  ::sigaction(SIGXFSZ, &foundFileSizeAction, nullptr);
  changed = false;
}

bool QuitOnSignals::Received() const {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (const int number : kSignals) {
    if (sigismember(&quit_, number) == 1 && sigismember(&pending, number) == 1) return true;
  }
  return false;
}

void QuitOnSignals::EndAsSignalled() {
  int number = 0;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return;
  for (const int candidate : kSignals) {
    if (sigismember(&quit_, candidate) == 1 && sigismember(&pending, candidate) == 1) {
      number = candidate;
      break;
    }
  }
  if (number == 0) return;
  // Unblocked, the waiting signal takes its found disposition at once; a signal that was
  // blocked at the start stays blocked, and the status then says the same.
  ::sigaction(SIGXFSZ, &foundFileSizeAction, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &foundMask, nullptr);
  ::_exit(128 + number);
}

void QuitOnSignals::Watch() {
  if (signalFd_ < 0 || notifier_ != nullptr) return;
  notifier_ = new QSocketNotifier(signalFd_, QSocketNotifier::Read);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::Quit);
}

void QuitOnSignals::Quit() {
  signalfd_siginfo info[4];
  while (::read(signalFd_, info, sizeof info) > 0) {
  }
  // Ends every running event loop, and any started later returns at once, up to the
  // application's own, which a signal that came during start-up has not yet entered: the
  // queued call ends that one as soon as it runs.
  QCoreApplication::exit(0);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace glyphmint
