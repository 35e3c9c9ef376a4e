#include "ui/Startup.h"

#include "ui/MainWindow.h"
#include "ui/PlatformServices.h"

namespace glyphmint {

frmMain* OpenMainWindow() {
  // The platform layers live as long as the program.
  static PlatformServices services;

  auto* main = new frmMain(services.ForMainWindow());
  main->setAttribute(Qt::WA_DeleteOnClose);
  services.messages.SetOwner(main);
  main->Form_Load();
  main->show();
  return main;
}

}  // namespace glyphmint
