#pragma once

#include <signal.h>

#include <QObject>

class QSocketNotifier;

namespace glyphmint {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, `kill`, a service manager stopping the program,
// Ctrl+C) into an ordinary end of the application: every event loop ends, modal ones
// included, so the main window unloads as on any quit of the application (writing the
// settings) without asking anything, and start-up's objects are taken down on the way out.
//
// Made first in main, before any thread or file exists: the three signals are blocked from
// then on (every thread that Qt starts inherits the mask) and read from a signalfd, so no
// signal can end the process in the middle of its start or of its end; one that comes after
// the end has begun is dropped with the process. Their dispositions stay as the program found
// them, so one that was ignored at the start (nohup's SIGHUP) stays ignored. SIGXFSZ is
// ignored while the object lives, so a write past the file-size limit fails with EFBIG like
// any refused write instead of killing the program. Processes started by this one begin with
// the signal mask and SIGXFSZ disposition that the program found.
class QuitOnSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignals(QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // True when one of the signals has come and waits to be handled.
  bool Received() const;

  // Ends the process by the signal that came, as its found disposition would have, for a
  // start that has made nothing yet to take down. Returns only when no signal waits.
  void EndAsSignalled();

  // From here on a signal ends the application's event loops; needs the application object.
  void Watch();

 private:
  void Quit();

  sigset_t quit_;
  int signalFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace glyphmint
