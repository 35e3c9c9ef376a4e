// Renders the main window and the about box to PNG files, for the README and for looking
// at the layout without a desktop:
//   QT_QPA_PLATFORM=offscreen build/tools/render_window [--dark] [--focus=NAME] main.png about.png
// --dark draws them with a dark palette, as a dark desktop theme gives the application (a theme
// itself works too: QT_STYLE_OVERRIDE=Adwaita-Dark, or QT_QPA_PLATFORMTHEME=qt6ct). --focus=NAME
// gives the focus to the control of that object name (chkU, txtResult, cmdOK of the about box).
// --menu=FILE.png renders the length box's editing menu too, with Qt's Japanese texts.
// The settings file is not read: the window shows its first start with the default selection.
#include <QApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QTranslator>
#include <QPalette>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/PlatformServices.h"
#include "ui/TextBoxes.h"

int main(int argc, char** argv) {
  bool dark = false;
  QString focus;
  QString menuPng;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dark") == 0) {
      dark = true;
    } else if (std::strncmp(argv[i], "--menu=", 7) == 0) {
      menuPng = QString::fromLocal8Bit(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--focus=", 8) == 0) {
      focus = QString::fromLocal8Bit(argv[i] + 8);
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: %s [--dark] [--focus=NAME] MAIN.png ABOUT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QTranslator qtTranslation;
  if (!menuPng.isEmpty() &&
      qtTranslation.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTranslation);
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
  glyphmint::PlatformServices services;
  glyphmint::frmMain window(services.ForMainWindow());
  window.Form_Load();
  window.show();
  glyphmint::frmAbout* about = window.LoadAboutBox();
  about->show();
  app.processEvents();
  for (QWidget* top : {static_cast<QWidget*>(&window), static_cast<QWidget*>(about)}) {
    if (auto* w = top->findChild<QWidget*>(focus); !focus.isEmpty() && w != nullptr) {
      top->activateWindow();
      w->setFocus(Qt::TabFocusReason);
      app.processEvents();
    }
  }
  bool menuOk = true;
  if (!menuPng.isEmpty()) {
    window.txtLength->selectAll();
    std::unique_ptr<QMenu> menu(window.txtLength->EditingMenu());
    menu->popup(window.txtLength->mapToGlobal(QPoint(0, window.txtLength->height())));
    app.processEvents();
    menuOk = menu->grab().save(menuPng);
  }
  const bool ok = menuOk && window.grab().save(QString::fromLocal8Bit(files[0])) && about->grab().save(QString::fromLocal8Bit(files[1]));
  about->hide();
  window.PasswordUnsaved = false;
  return ok ? 0 : 1;
}
