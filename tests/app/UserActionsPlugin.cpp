// A Qt plugin through which a test acts as the user of the real program. Started with
// QT_QPA_GENERIC_PLUGINS=glyphmint-test-user and this plugin's folder on QT_PLUGIN_PATH, it
// writes what the user sees to the file GLYPHMINT_TEST_LOG, one line each:
//   shown          the main window is on screen (after pressing Create there when
//                  GLYPHMINT_TEST_CREATE is set, which leaves a password unsaved)
//   asked TEXT     a message box shows TEXT (line ends written as "|")
//   modal CLASS    another modal window, of the class CLASS, is on screen; a file dialog
//                  is then given the name GLYPHMINT_TEST_SAVE_AS and accepted, where set
// It answers each box with the next word of GLYPHMINT_TEST_ANSWERS ("ok" presses the default
// button, "cancel" the one Esc presses) and leaves a box open once the words run out, until
// the file named by GLYPHMINT_TEST_MORE_ANSWERS appears with more of them; it closes the
// windows, as the user closing the main window would, when the file named by
// GLYPHMINT_TEST_CLOSE appears, and presses the button whose text the file named by
// GLYPHMINT_TEST_PRESS holds when that appears. Nothing of this is in the program itself.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

class UserActions : public QTimer {
 public:
  UserActions() {
    answers_ = qEnvironmentVariable("GLYPHMINT_TEST_ANSWERS").split(u',', Qt::SkipEmptyParts);
    connect(this, &QTimer::timeout, this, &UserActions::Look);
    start(20);
  }

 private:
  void Log(const QString& line) {
    QFile log(qEnvironmentVariable("GLYPHMINT_TEST_LOG"));
    if (log.open(QIODevice::Append)) log.write((line + u'\n').toUtf8());
  }

  void Look() {
    if (!shown_) {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<QMessageBox*>(window) != nullptr) continue;
        if (qEnvironmentVariableIsSet("GLYPHMINT_TEST_CREATE")) {
          for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("C&reate")) button->click();
          }
        }
        shown_ = true;
        Log(QStringLiteral("shown"));
        break;
      }
    }
    const QString moreFile = qEnvironmentVariable("GLYPHMINT_TEST_MORE_ANSWERS");
    if (!moreFile.isEmpty() && QFile::exists(moreFile)) {
      QFile more(moreFile);
      if (more.open(QIODevice::ReadOnly)) answers_ += QString::fromUtf8(more.readAll()).split(u',', Qt::SkipEmptyParts);
      QFile::remove(moreFile);
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && qobject_cast<QMessageBox*>(modal) == nullptr && modal != seenModal_ && modal->isVisible()) {
      seenModal_ = modal;
      Log(QStringLiteral("modal ") + QString::fromLatin1(modal->metaObject()->className()));
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog != nullptr && qEnvironmentVariableIsSet("GLYPHMINT_TEST_SAVE_AS")) {
        dialog->selectFile(qEnvironmentVariable("GLYPHMINT_TEST_SAVE_AS"));
        QTimer::singleShot(0, dialog, &QDialog::accept);
      }
    }
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr && box != seen_ && box->isVisible()) {
      seen_ = box;
      Log(QStringLiteral("asked ") + QString(box->text()).replace(u'\n', u'|'));
    }
    if (box != nullptr && box == seen_ && box != answered_ && !answers_.isEmpty()) {
      answered_ = box;
      const QString answer = answers_.takeFirst();
      QAbstractButton* button = answer == QLatin1String("ok") ? box->defaultButton() : box->escapeButton();
      if (button != nullptr) QTimer::singleShot(0, button, &QAbstractButton::click);
    }
    const QString pressFile = qEnvironmentVariable("GLYPHMINT_TEST_PRESS");
    if (!pressFile.isEmpty() && QFile::exists(pressFile)) {
      QFile press(pressFile);
      const QString text = press.open(QIODevice::ReadOnly) ? QString::fromUtf8(press.readAll()).trimmed() : QString();
      QFile::remove(pressFile);
      for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
          if (button->text() == text) QTimer::singleShot(0, button, &QAbstractButton::click);
        }
      }
    }
    const QString closeFile = qEnvironmentVariable("GLYPHMINT_TEST_CLOSE");
    if (!closeFile.isEmpty() && QFile::exists(closeFile)) {
      QFile::remove(closeFile);
      QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
    }
  }

  QStringList answers_;
  bool shown_ = false;
  QPointer<QWidget> seenModal_;
  QPointer<QMessageBox> seen_;
  QPointer<QMessageBox> answered_;
};

}  // namespace

class UserActionsPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "UserActionsPlugin.json")

 public:
  // Made before the program's windows; the application deletes it when it ends.
  QObject* create(const QString&, const QString&) override { return new UserActions; }
};

#include "UserActionsPlugin.moc"
