// Renders the main window and the about box to PNG files, for the README and for looking
// at the layout without a desktop:
//   QT_QPA_PLATFORM=offscreen build/tools/render_window main.png about.png
// The settings file is not read: the window shows its first start with the default selection.
#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/PlatformServices.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MAIN.png ABOUT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  glyphmint::PlatformServices services;
  glyphmint::frmMain window(services.ForMainWindow());
  window.Form_Load();
  window.show();
  glyphmint::frmAbout* about = window.LoadAboutBox();
  about->show();
  app.processEvents();
  const bool ok = window.grab().save(QString::fromLocal8Bit(argv[1])) && about->grab().save(QString::fromLocal8Bit(argv[2]));
  about->hide();
  window.PasswordUnsaved = false;
  return ok ? 0 : 1;
}
