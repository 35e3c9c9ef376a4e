#pragma once

#include <QObject>

class QSocketNotifier;

namespace glyphmint {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, `kill`, a service manager, Ctrl+C) into an
// ordinary end of the application, so that the main window unloads and writes the settings,
// without a question, as on any quit.
//
// Made first in main, before Qt starts a thread: the signals are blocked in every thread and
// taken by one thread of this object's, so none can end the process halfway through making
// the lock, the socket or the settings. Until Watch() nothing has been made that an end must
// take down, so a signal then ends the process as it would have. A disposition of ignore
// (nohup's SIGHUP) is kept. SIGXFSZ and SIGPIPE are ignored while the object lives, so that a
// write past the file-size limit or into a pipe without reader fails like any refused write
// instead of killing the program; a child begins with the mask and dispositions the program
// found.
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
