// A Qt plugin for tests that run the real program: started with
// QT_QPA_GENERIC_PLUGINS=glyphmint-test-close and this plugin's folder on QT_PLUGIN_PATH, it
// closes the program's windows, as a user closing the main window would, as soon as one is on
// screen. A test thus sees a whole run, load to unload, on the offscreen platform, without a
// window system to click in and without anything in the program itself.
#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

class CloseWindowsPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "CloseWindowsPlugin.json")

 public:
  QObject* create(const QString&, const QString&) override {
    // Made before the program's windows; the application deletes it when it ends.
    auto* poll = new QTimer;
    connect(poll, &QTimer::timeout, poll, [poll] {
      for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
          poll->stop();
          QApplication::closeAllWindows();
          return;
        }
      }
    });
    poll->start(50);
    return poll;
  }
};

#include "CloseWindowsPlugin.moc"
