#pragma once

#include "app/InstanceRequest.h"

class QWidget;

namespace glyphmint {

// Makes window the active window. With an id from the launcher that the platform can use, the
// window manager or compositor is shown that the user asked for it (X11: the id's time stamp
// with the activation request, and the launcher's startup notification ended; Wayland: the
// token with the activation request); otherwise a plain activation request.
void ActivateWindow(QWidget* window, const ActivationIds& ids);

}  // namespace glyphmint
