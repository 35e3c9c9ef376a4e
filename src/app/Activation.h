#pragma once

#include "app/InstanceRequest.h"

class QWidget;

namespace glyphmint {

// Brings the most recently active window of the program forward, as a later start asks: the
// open modal box, else mainWindow (nothing when there is neither). A minimized or maximized
// window returns to its normal size, and so does a minimized owner of the box, which would
// otherwise keep the box out of sight. Then the window is made the active window: with an id
// from the launcher that the platform can use, the window manager or compositor is shown that
// the user asked for it (X11: the id's time stamp with the activation request, and the
// launcher's startup notification ended; Wayland: the token with the activation request);
// otherwise a plain activation request.
void BringForward(QWidget* mainWindow, const ActivationIds& ids);

}  // namespace glyphmint
