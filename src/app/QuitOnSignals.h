#pragma once

#include <QObject>

class QSocketNotifier;

namespace glyphmint {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, `kill`, a service manager stopping the program,
// Ctrl+C) into an ordinary end of the application: every event loop ends, modal ones
// included, so the main window unloads as on any quit of the application (writing the
// settings) without asking anything, and start-up's objects are taken down on the way out.
//
// Made first in main, before any other thread or any file exists: the three signals are
// blocked from then on (every thread that Qt starts inherits the mask) and taken by a thread
// of this object's own. Until Watch() such a signal ends the process as its default action
// does (the start has made nothing yet to take down, and may be stuck before its event loop);
// after Watch() it ends the event loops; once the object is gone, one that comes is dropped
// with the process, which ends with the status of the end under way. Their dispositions stay
// as the program found them, so one that was ignored at the start (nohup's SIGHUP) stays
// ignored. SIGXFSZ and SIGPIPE are ignored while the object lives, so a write past the
// file-size limit fails with EFBIG, and one into a pipe whose reader has gone with EPIPE, like
// any refused write instead of killing the program. A child that the program forks begins with
// the signal mask and the SIGXFSZ and SIGPIPE dispositions that the program found.
class QuitOnSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignals(QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // From here on a signal ends the application's event loops; needs the application object.
  // To be called before anything is made that an end has to take down.
  void Watch();

 private:
  void Quit();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace glyphmint
