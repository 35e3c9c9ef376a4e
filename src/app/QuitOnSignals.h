#pragma once

#include <QObject>

class QSocketNotifier;

namespace glyphmint {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, `kill`, a service manager stopping the program,
// Ctrl+C) into an ordinary end of the application: every event loop ends, modal ones
// included, so the main window unloads as on any quit of the application (writing the
// settings) without asking anything, and start-up's objects are taken down on the way out.
// The handler only writes the signal's number into a pipe; the event loop reads it.
class QuitOnSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignals(QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  void Quit();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace glyphmint
