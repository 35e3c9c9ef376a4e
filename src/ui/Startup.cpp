// Temporary: replaced by the real main window in the main window work.
#include "ui/Startup.h"

#include <QWidget>

#include "core/AppInfo.h"

namespace glyphmint {

QWidget* OpenMainWindow() {
  auto* w = new QWidget;
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setWindowTitle(kAppTitle);
  w->show();
  return w;
}

}  // namespace glyphmint
