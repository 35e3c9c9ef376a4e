// A Qt plugin through which a test acts as the user of the real program. Started with
// QT_QPA_GENERIC_PLUGINS=glyphmint-test-user and this plugin's folder on QT_PLUGIN_PATH, it
// writes what the user sees to the file GLYPHMINT_TEST_LOG, one line each:
//   shown          the main window is on screen (after pressing Create there when
//                  GLYPHMINT_TEST_CREATE is set, which leaves a password unsaved)
//   asked TEXT     a message box shows TEXT (line ends written as "|")
// It answers each box with the next word of GLYPHMINT_TEST_ANSWERS ("ok" presses the default
// button, "cancel" the one Esc presses) and leaves a box open once the words run out; and it
// closes the windows, as the user closing the main window would, when the file named by
// GLYPHMINT_TEST_CLOSE appears. Nothing of this is in the program itself.
#include <QApplication>
#include <QFile>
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
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box != answered_ && box->isVisible()) {
      answered_ = box;
      Log(QStringLiteral("asked ") + QString(box->text()).replace(u'\n', u'|'));
      if (!answers_.isEmpty()) {
        const QString answer = answers_.takeFirst();
        QAbstractButton* button = answer == QLatin1String("ok") ? box->defaultButton() : box->escapeButton();
        if (button != nullptr) QTimer::singleShot(0, button, &QAbstractButton::click);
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
