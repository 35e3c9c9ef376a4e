// How the main window ends: a close asks the close question first; the desktop session may
// ask it while the session is being saved; an end of the application that the window did not
// start (the session manager's Die, a signal, the loss of the display) unloads the window
// without asking.
#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>

#include "core/Chars.h"
#include "ui/MainWindow.h"

namespace glyphmint {

frmMain::~frmMain() = default;

void frmMain::UnloadAtProcessExit() {
  // No event loop returns and no window closes, so the settings are written here, from the
  // window's last known state.
  if (!unloaded_) Form_Unload();
}

void frmMain::ConnectEndHandlers() {
  connect(qApp, &QGuiApplication::commitDataRequest, this, &frmMain::CommitSessionData);
  qApp->installEventFilter(this);
  // Any end of the application (a signal, the session's end) still unloads the window and
  // so writes the settings.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!unloaded_) Form_Unload();
  });
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (unloaded_) {
    event->accept();
    return;
  }
  int cancel = 0;
  Form_QueryUnload(cancel);
  if (cancel != 0) {
    event->ignore();
    return;
  }
  Form_Unload();
  event->accept();
}

void frmMain::CommitSessionData(QSessionManager& manager) {
  if (unloaded_ || !PasswordUnsaved) return;
  if (asking_) {
    // The close question is on the screen already (the user pressed Exit, then logged out):
    // its answer is still to come, so a logout that may wait for one is cancelled, and the
    // open question decides.
    if (manager.allowsInteraction()) manager.cancel();
    return;
  }
  // Where the session manager does not let the program ask (and for a save that does not
  // end the session) the session goes on; when it then tells the program to die, the window
  // unloads without asking, as on SIGTERM.
  if (!manager.allowsInteraction()) return;
  int cancel = 0;
  Form_QueryUnload(cancel);
  if (cancel != 0) {
    // Ends the interaction with the logout cancelled, at once: released first, it would be
    // reported as finished and a second interaction asked for just to cancel.
    manager.cancel();
    return;
  }
  manager.release();
  // PasswordUnsaved stays as it is: this may be a checkpoint, after which the program goes
  // on and a later close must ask again. The session's end that follows an OK asks nothing.
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  // The application is told to quit (on X11 the session manager's Die): the same orderly end
  // as on SIGTERM, every event loop ended and the window unloaded, without a question, which
  // the session already had its chance to ask. Once the window has unloaded, the quit that
  // follows the last window's close goes its usual way.
  if (watched == qApp && event->type() == QEvent::Quit && !unloaded_) {
    QCoreApplication::exit(0);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace glyphmint
