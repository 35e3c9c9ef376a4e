#include "app/QuitOnSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <iterator>
#include <semaphore>

namespace glyphmint {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What a signal does, as the program's life goes on.
enum Phase : int { kEndAsSignalled, kEndInOrder, kDrop };
std::atomic<int> phase{kEndAsSignalled};

// The pipe through which the signal thread tells the event loop; -1 until there is one.
int pipeEnds[2] = {-1, -1};

// The signals that end the program: those of kSignals that it did not find ignored. A
// blocked signal is kept even where its disposition ignores it, so an ignored one is left
// out of the set, and so neither blocked nor taken.
sigset_t quitSignals;

// The signals that the program ignores while it runs, so that a write the system refuses fails
// with an error instead of ending the program: SIGXFSZ past the file-size limit, and SIGPIPE on
// a pipe whose reader has gone (standard error read by a launcher or a terminal's pager that
// has ended, where any warning of Qt's would otherwise end the program and lose the settings).
constexpr int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};

// What the program found at its start, given back to every child it forks.
sigset_t foundMask;
struct sigaction foundActions[std::size(kIgnoredSignals)] {};
bool changed = false;

void RestoreIgnored() {
  for (std::size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    ::sigaction(kIgnoredSignals[i], &foundActions[i], nullptr);
  }
}

extern "C" void RestoreInChild() {
  if (!changed) return;
  RestoreIgnored();
  ::pthread_sigmask(SIG_SETMASK, &foundMask, nullptr);
}

// Released by the signal thread once it runs.
std::binary_semaphore signalThreadRuns{0};

// The signal thread: takes each signal of the set as it comes, and acts as the phase says.
extern "C" void* TakeSignals(void*) {
  signalThreadRuns.release();
  for (;;) {
    const int number = ::sigwaitinfo(&quitSignals, nullptr);
    if (number <= 0) continue;
    switch (phase.load()) {
      case kEndAsSignalled: {
        // The default action, taken here: unblocked in this thread, the signal ends the process.
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        ::sigaction(number, &defaults, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, number);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(number);
        ::_exit(128 + number);
      }
      case kEndInOrder: {
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
        break;
      }
      default:
        break;
    }
  }
  return nullptr;
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
  sigemptyset(&quitSignals);
  for (const int number : kSignals) {
    struct sigaction found {};
    if (::sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
    sigaddset(&quitSignals, number);
  }
  ::pthread_sigmask(SIG_BLOCK, &quitSignals, &foundMask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    ::sigaction(kIgnoredSignals[i], &ignore, &foundActions[i]);
  }
  changed = true;
  static const bool registered = ::pthread_atfork(nullptr, nullptr, RestoreInChild) == 0;
  (void)registered;

  phase = kEndAsSignalled;
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, 64 * 1024);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attributes, TakeSignals, nullptr) == 0;
  ::pthread_attr_destroy(&attributes);
  // Without the thread (no memory or threads left) the signals keep their found ways.
  if (!started) {
    ::pthread_sigmask(SIG_SETMASK, &foundMask, nullptr);
    return;
  }
  // The start goes on once the thread runs: a process that ends at once (--help) would
  // otherwise end while the thread is still being set up, half made.
  signalThreadRuns.acquire();
}

QuitOnSignals::~QuitOnSignals() {
  phase = kDrop;
  delete notifier_;
  RestoreIgnored();
  changed = false;
}

void QuitOnSignals::Watch() {
  if (notifier_ != nullptr) return;
  // Without a pipe (no descriptor left) the signals go on ending the process at once.
  if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::Quit);
  phase = kEndInOrder;
}

void QuitOnSignals::Quit() {
  char bytes[16];
  while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
  }
  // Ends every running event loop, and any started later returns at once, up to the
  // application's own, which a signal that came during start-up has not yet entered: the
  // queued call ends that one as soon as it runs.
  QCoreApplication::exit(0);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace glyphmint
