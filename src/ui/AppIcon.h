#pragma once

#include <QIcon>

namespace glyphmint {

// The program's icon, a key on its side: its drawn 16 x 16 and 32 x 32 images, and every
// other size drawn from its scalable image. The main window and the about box both show it.
// Loaded from the embedded resources on first use.
QIcon AppIcon();

}  // namespace glyphmint
