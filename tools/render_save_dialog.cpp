// Renders the save dialog as the program shows it, from the main window's Save button and with
// Qt's texts in Japanese, to a PNG file, for looking at its columns and sidebar without a
// desktop:
//   QT_QPA_PLATFORM=offscreen [QT_SCALE_FACTOR=2] build/tools/render_save_dialog dialog.png [POINTS]
// POINTS sets the application font's size, as a desktop's font setting does. The dialog shows
// a folder of its own with a small file, a text file and a subfolder. Nothing is saved. With
// GLYPHMINT_SCREEN_PNG=FILE the whole screen is saved too, with the window manager's frames
// (on X11: where the dialog stands on the screen).
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "ui/MainWindow.h"
#include "ui/PlatformServices.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s DIALOG.png [POINTS]\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  glyphmint::ForgetQtSettings();  // as the program's start does
  QTranslator qtTranslation;
  if (qtTranslation.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTranslation);
  if (argc == 3) {
    QFont font = QApplication::font();
    font.setPointSizeF(std::atof(argv[2]));
    QApplication::setFont(font);
  }

  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  for (const auto& [name, bytes] : {std::pair{"a.txt", "abc"}, std::pair{"passwords.txt", "Ab3$xyZ9\t2024/03/05\t7:08:09\r\n"}}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(bytes);
  }
  QDir(dir.path()).mkdir(QStringLiteral("folder"));

  // The main window's save dialog starts in the folder that is current when it loads.
  QDir::setCurrent(dir.path());
  glyphmint::PlatformServices services;
  glyphmint::frmMain window(services.ForMainWindow());
  window.Form_Load();
  window.show();
  const QString out = QString::fromLocal8Bit(argv[1]);
  bool saved = false;
  QTimer grabber;
  grabber.setInterval(300);  // the folder's entries arrive from Qt's file-system thread
  QObject::connect(&grabber, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    grabber.stop();
    saved = dialog->grab().save(out);
    if (qEnvironmentVariableIsSet("GLYPHMINT_SCREEN_PNG")) {
      saved = saved && dialog->screen()->grabWindow(0).save(qEnvironmentVariable("GLYPHMINT_SCREEN_PNG"));
      std::printf("dialog %d,%d %dx%d with its frame; screen's available area %d,%d %dx%d\n",
                  dialog->frameGeometry().x(), dialog->frameGeometry().y(), dialog->frameGeometry().width(),
                  dialog->frameGeometry().height(), dialog->screen()->availableGeometry().x(),
                  dialog->screen()->availableGeometry().y(), dialog->screen()->availableGeometry().width(),
                  dialog->screen()->availableGeometry().height());
    }
    dialog->reject();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
  });
  grabber.start();
  QTimer::singleShot(0, window.cmdSave, &QPushButton::click);
  app.exec();
  window.PasswordUnsaved = false;
  return saved ? 0 : 1;
}
