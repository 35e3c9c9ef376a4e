#include "ui/Startup.h"

#include <cstdlib>

#include "ui/MainWindow.h"
#include "ui/PlatformServices.h"

namespace glyphmint {

QWidget* OpenMainWindow() {
  // The platform layers live as long as the program.
  static PlatformServices services;

  auto* main = new frmMain(services.ForMainWindow());
  main->setAttribute(Qt::WA_DeleteOnClose);
  services.messages.SetOwner(main);
  main->Form_Load();
  static const bool unloadAtExit [[maybe_unused]] = std::atexit(&frmMain::UnloadAtProcessExit) == 0;
  main->show();
  return main;
}

}  // namespace glyphmint
