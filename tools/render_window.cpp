// Renders the main window and the about box to PNG files, for the README and for looking
// at the layout without a desktop:
//   QT_QPA_PLATFORM=offscreen build/tools/render_window [--dark] main.png about.png
// --dark draws them with a dark palette, as a dark desktop theme gives the application.
// The settings file is not read: the window shows its first start with the default selection.
#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <cstdio>
#include <cstring>

#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/PlatformServices.h"

int main(int argc, char** argv) {
  const bool dark = argc == 4 && std::strcmp(argv[1], "--dark") == 0;
  if (argc != 3 && !dark) {
    std::fprintf(stderr, "usage: %s [--dark] MAIN.png ABOUT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  if (dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(34, 32, 32));
    palette.setColor(QPalette::WindowText, QColor(238, 238, 236));
    palette.setColor(QPalette::Base, QColor(45, 45, 45));
    palette.setColor(QPalette::Text, QColor(238, 238, 236));
    palette.setColor(QPalette::Button, QColor(53, 50, 50));
    palette.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    QApplication::setPalette(palette);
  }
  const char* mainPng = argv[argc - 2];
  const char* aboutPng = argv[argc - 1];
  glyphmint::PlatformServices services;
  glyphmint::frmMain window(services.ForMainWindow());
  window.Form_Load();
  window.show();
  glyphmint::frmAbout* about = window.LoadAboutBox();
  about->show();
  app.processEvents();
  const bool ok = window.grab().save(QString::fromLocal8Bit(mainPng)) && about->grab().save(QString::fromLocal8Bit(aboutPng));
  about->hide();
  window.PasswordUnsaved = false;
  return ok ? 0 : 1;
}
