#include "ui/AppIcon.h"

#include <QSize>
#include <QString>

// The icon images live in a static library's resource object, which the linker would drop
// because no code names it; registering them by name keeps them in every program.
static void RegisterIconResources() { Q_INIT_RESOURCE(icons); }

namespace glyphmint {

QIcon AppIcon() {
  static const QIcon icon = [] {
    RegisterIconResources();
    QIcon images;
    images.addFile(QStringLiteral(":/icons/glyphmint-16.png"), QSize(16, 16));
    images.addFile(QStringLiteral(":/icons/glyphmint-32.png"), QSize(32, 32));
    return images;
  }();
  return icon;
}

}  // namespace glyphmint
