#include "ui/Startup.h"

#include "core/Random.h"
#include "ui/AboutBox.h"
#include "ui/Clipboard.h"
#include "ui/MainWindow.h"
#include "ui/QtMessageBox.h"

namespace glyphmint {

QWidget* OpenMainWindow() {
  // The platform layers live as long as the program.
  static SystemRandom random;
  static QtMessageBox messages;
  static QtClipboard clipboard;
  static QtSaveFileDialog saveFileDialog;
  static PosixPasswordFile passwordFile;
  static ImmediateExit exit;

  auto* main = new frmMain(MainWindowServices{messages, clipboard, random, saveFileDialog, passwordFile, exit});
  main->setAttribute(Qt::WA_DeleteOnClose);
  messages.SetOwner(main);
  main->Form_Load();
  main->LoadAboutBox();
  main->show();
  return main;
}

}  // namespace glyphmint
