// How the main window ends: a close asks the close question first; the desktop session may
// ask it while the session is being saved; an end of the application that the window did not
// start (the session manager's Die, a signal, the loss of the display) unloads the window
// without asking.
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSessionManager>

#include "core/Chars.h"
#include "core/MessageBox.h"
#include "ui/SessionSaves.h"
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
  if (unloaded_) return;
  const SessionSave save = CurrentSessionSave();
  if (!save.waited) logoutAnswer_.reset();
  if (!save.endsSession) {
    // A checkpoint: nothing quits, so nothing is asked; the settings are written, and the
    // password stays unsaved for a later close to ask about.
    SaveSettings();
    return;
  }
  if (!PasswordUnsaved) return;
  if (save.waited && logoutAnswer_) {
    // A second logout request that came while the question of the first was open: the
    // user's answer to that one stands for it.
    if (*logoutAnswer_ == mb::kIdCancel) manager.cancel();
    return;
  }
  if (asking_) {
    // The close question is on the screen already (the user pressed Exit, then logged out):
    // its answer is still to come, so the logout is cancelled where it may wait for one, and
    // its save answered as failed where it may not, never as done while the password is
    // unsaved; the open question decides.
    manager.cancel();
    return;
  }
  // An unsaved password is the error that a session manager allowing error interaction lets
  // the program report: asked there as where any interaction is allowed. Waiting for leave
  // to ask runs the event loop, in which the user may close the window (its own close
  // question answered): then the window is unloaded, or deleted, and there is nothing left
  // to ask or to touch.
  const QPointer<frmMain> window(this);
  const bool mayAsk = manager.allowsErrorInteraction();
  if (window.isNull() || unloaded_) return;
  if (!mayAsk) {
    // Not allowed to ask at all: the settings are written and the save is answered as
    // failed, never as done while the password is unsaved, so that the session manager can
    // tell the user. If it then tells the program to die, the window unloads without asking.
    SaveSettings();
    manager.cancel();
    return;
  }
  int cancel = 0;
  Form_QueryUnload(cancel);
  logoutAnswer_ = cancel != 0 ? mb::kIdCancel : mb::kIdOk;
  if (cancel != 0) {
    // Ends the interaction with the logout cancelled, at once: released first, it would be
    // reported as finished and a second interaction asked for just to cancel.
    manager.cancel();
    return;
  }
  manager.release();
  // PasswordUnsaved stays as it is: another program may still call the logout off, after
  // which this one goes on and a later close must ask again. The session's end that follows
  // an OK asks nothing.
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
