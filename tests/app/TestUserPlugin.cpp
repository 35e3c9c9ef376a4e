// A Qt plugin for tests that run the real program: started with
// QT_QPA_GENERIC_PLUGINS=glyphmint-test-user and this plugin's folder on QT_PLUGIN_PATH, it acts
// as a user of the program's windows, without a window system to click in and without anything
// in the program itself. Every line it prints goes to standard output.
//
// When the main window is first on screen it draws it and prints one line of what the
// application was started with ("started direction=LTR|RTL stylesheet=TEXT platform=NAME
// session=ID"). Each message box it reads out once when it shows ("box TITLE|TEXT", line breaks
// as \n), whether a step acts on it or not, and names each other modal window ("modal CLASS"),
// a file dialog with what it shows of the past ("dialog history|place|view ...").
// Each state the window system reports for the main window or a modal window it prints as
// "state normal",
// "state maximized", "state fullscreen" or "state minimized".
// It runs the steps of GLYPHMINT_TEST_STEPS (separated by ';') one at a time, each as soon as
// the windows allow it:
//   click:NAME   press the main window's button NAME (no modal window open) and print
//                "clicked NAME" once the press has been handled;
//   file:PATH    type PATH into the open save dialog and confirm it (done when it has gone);
//   answer:WORDS press the button of those words (OK, キャンセル, ...; without the access key)
//                of the message box in front;
//   see          wait for a message box and leave it open;
//   await:PATH   wait until the file PATH exists (the test's go-ahead), and remove it;
//   place        print the main window's frame in the desktop's pixels ("place X Y WIDTH HEIGHT");
//   maximize     ask for the main window maximized as the title bar's button of Qt's own
//                Wayland decoration does (the state of its QWindow, not of the widget);
//   maximize:widget  the same through QWidget::showMaximized;
//   maximize:modal   as maximize, for the modal window in front (the about box, a message box);
//   limits       print the size limits the main window's QWindow gives the window system
//                ("limits MINWIDTH MINHEIGHT MAXWIDTH MAXHEIGHT");
//   close        close the main window (no modal window open), as the user's Exit would;
//   wait         do nothing more.
// Without steps it closes the main window.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

void Print(const QString& line) {
  std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

QString Escaped(QString text) { return text.replace(u'\n', QStringLiteral("\\n")); }

template <typename T>
T* Visible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(w); found != nullptr && found->isVisible()) return found;
  }
  return nullptr;
}

QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QStringLiteral("frmMain") && w->isVisible()) return w;
  }
  return nullptr;
}

// The box's button whose words, without the access key, are name: "OK" for "OK(&O)",
// "キャンセル" for "キャンセル(&C)".
QAbstractButton* ButtonOf(const QMessageBox& box, const QString& name) {
  static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)$|&"));
  for (QAbstractButton* button : box.buttons()) {
    if (QString(button->text()).remove(accessKey) == name) return button;
  }
  return nullptr;
}

// What the window system reports of the main window's state (not what the program asked for).
class StateReporter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange && event->spontaneous()) {
      const Qt::WindowState state = static_cast<QWindow*>(watched)->windowState();
      Print(QStringLiteral("state ") + (state == Qt::WindowMaximized    ? QStringLiteral("maximized")
                                        : state == Qt::WindowFullScreen ? QStringLiteral("fullscreen")
                                        : state == Qt::WindowMinimized  ? QStringLiteral("minimized")
                                                                        : QStringLiteral("normal")));
    }
    return false;
  }
};

class User final : public QTimer {
 public:
  User() {
    steps_ = qEnvironmentVariable("GLYPHMINT_TEST_STEPS").split(u';', Qt::SkipEmptyParts);
    if (steps_.isEmpty()) steps_ << QStringLiteral("close");
    connect(this, &QTimer::timeout, this, &User::Tick);
    start(20);
  }

 private:
  void Tick() {
    QWidget* main = MainWindow();
    if (!started_ && main != nullptr) {
      started_ = true;
      if (QWindow* window = main->windowHandle()) window->installEventFilter(new StateReporter(window));
      main->repaint();  // drawn before the line is read
      Print(QStringLiteral("started direction=%1 stylesheet=%2 platform=%3 session=%4")
                .arg(QApplication::layoutDirection() == Qt::RightToLeft ? "RTL" : "LTR", qApp->styleSheet(),
                     QApplication::platformName(), qApp->sessionId()));
    }
    ReadOutNewBoxes();
    if (steps_.isEmpty()) return;
    const QString step = steps_.first();
    const QString verb = step.section(u':', 0, 0);
    const QString what = step.section(u':', 1);
    // A dialog or box acted on stays on screen until the queued action has run.
    if (actedOn_ != nullptr && actedOn_->isVisible()) return;
    const bool modal = QApplication::activeModalWidget() != nullptr;
    if (verb == QStringLiteral("click") && main != nullptr && !modal) {
      auto* button = main->findChild<QAbstractButton*>(what);
      if (button == nullptr) return Fail(step);
      // Queued: a button that opens a modal window returns only when it closes.
      QMetaObject::invokeMethod(
          button,
          [button, what] {
            button->click();
            Print(QStringLiteral("clicked ") + what);
          },
          Qt::QueuedConnection);
    } else if (verb == QStringLiteral("file")) {
      // The dialog lists its folder in a thread of its own and may refuse a name typed before
      // that has settled: typed and confirmed again until the dialog has gone.
      QPointer<QFileDialog> dialog = Visible<QFileDialog>();
      if (dialog == nullptr) {
        if (!typed_) return;
        typed_ = false;
      } else {
        typed_ = true;
        QMetaObject::invokeMethod(
            dialog,
            [dialog, what] {
              if (dialog == nullptr || !dialog->isVisible()) return;
              if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name != nullptr) {
                name->setText(what);
              } else {
                dialog->selectFile(what);
              }
              static_cast<QDialog*>(dialog.data())->accept();
            },
            Qt::QueuedConnection);
        return;
      }
    } else if (verb == QStringLiteral("answer")) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      QAbstractButton* button = ButtonOf(*box, what);
      if (button == nullptr) return Fail(step);
      actedOn_ = box;
      QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    } else if (verb == QStringLiteral("see")) {
      if (Visible<QMessageBox>() == nullptr) return;
    } else if (verb == QStringLiteral("await")) {
      if (!QFile::remove(what)) return;
    } else if (verb == QStringLiteral("place") && main != nullptr) {
      const QRect frame = main->frameGeometry();
      Print(QStringLiteral("place %1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
    } else if (verb == QStringLiteral("maximize") && what == QStringLiteral("modal")) {
      QWidget* front = QApplication::activeModalWidget();
      if (front == nullptr || front->windowHandle() == nullptr) return;
      QWindow* window = front->windowHandle();
      window->setWindowStates(window->windowStates() ^ Qt::WindowMaximized);
    } else if (verb == QStringLiteral("maximize") && main != nullptr && !modal) {
      if (what == QStringLiteral("widget")) {
        main->showMaximized();
      } else if (QWindow* window = main->windowHandle()) {
        window->setWindowStates(window->windowStates() ^ Qt::WindowMaximized);
      } else {
        return Fail(step);
      }
    } else if (verb == QStringLiteral("limits") && main != nullptr && main->windowHandle() != nullptr) {
      const QWindow& window = *main->windowHandle();
      Print(QStringLiteral("limits %1 %2 %3 %4")
                .arg(window.minimumWidth())
                .arg(window.minimumHeight())
                .arg(window.maximumWidth())
                .arg(window.maximumHeight()));
    } else if (verb == QStringLiteral("wait")) {
      return;
    } else if (verb == QStringLiteral("close") && main != nullptr && !modal) {
      QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
    } else {
      return;
    }
    steps_.removeFirst();
  }

  // Each box and modal window once, however long it stays open and whether or not a step is
  // about it.
  void ReadOutNewBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || readOut_.contains(w)) continue;
      if (w->isModal() && w->windowHandle() != nullptr) {
        w->windowHandle()->installEventFilter(new StateReporter(w->windowHandle()));
      }
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        Print(QStringLiteral("box %1|%2").arg(box->windowTitle(), Escaped(box->text())));
      } else if (w->isModal()) {
        Print(QStringLiteral("modal ") + QString::fromLatin1(w->metaObject()->className()));
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) ReadOutPast(*dialog);
      } else {
        continue;
      }
      readOut_.append(w);
    }
  }

  // What a file dialog shows that a remembered past could have set: its history, its
  // sidebar's places and its view.
  void ReadOutPast(const QFileDialog& dialog) {
    for (const QString& entry : dialog.history()) Print(QStringLiteral("dialog history ") + entry);
    for (const QUrl& place : dialog.sidebarUrls()) Print(QStringLiteral("dialog place ") + place.toString());
    Print(QStringLiteral("dialog view ") +
          (dialog.viewMode() == QFileDialog::Detail ? QStringLiteral("detail") : QStringLiteral("list")));
  }

  void Fail(const QString& step) {
    Print(QStringLiteral("cannot %1").arg(step));
    steps_.clear();
  }

  bool started_ = false;
  bool typed_ = false;
  QPointer<QWidget> actedOn_;
  QList<QPointer<QWidget>> readOut_;
  QStringList steps_;
};

}  // namespace

class TestUserPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "TestUserPlugin.json")

 public:
  // Made before the program's windows; the application deletes it when it ends.
  QObject* create(const QString&, const QString&) override { return new User; }
};

#include "TestUserPlugin.moc"
