#include "app/Activation.h"

#include <QApplication>
#include <QWidget>
#include <cstdint>

#include "ui/WindowSystem.h"
#include "ui/X11.h"

namespace glyphmint {

namespace {

// The X server time stamp that a startup-notification id carries after "_TIME"; 0 (the
// current time, which says nothing of the user's action) when it has none.
std::uint32_t TimeStampOf(const QByteArray& startupId) {
  const qsizetype at = startupId.lastIndexOf("_TIME");
  if (at < 0) return 0;
  bool ok = false;
  const qulonglong value = startupId.mid(at + 5).toULongLong(&ok);
  return ok && value <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(value) : 0;
}

// On X11, with a startup id: the id on the window (_NET_STARTUP_ID), an activation request
// carrying the id's time stamp (the moment of the user's launch, which a window manager that
// prevents focus stealing compares with the user's last input elsewhere), and the end of the
// launcher's busy cursor. False when no activation request was made, so that the plain one is.
bool ActivateOnX11(QWidget* window, const QByteArray& startupId) {
  if (startupId.isEmpty() || !x11::SetTextProperty(window, "_NET_STARTUP_ID", startupId)) return false;
  const std::uint32_t time = TimeStampOf(startupId);
  const bool activated = time != 0 && x11::RequestActivation(window, time);
  x11::BroadcastStartupMessage(window, "remove: ID=" + QuotedValue(startupId));
  return activated;
}

// Makes window the active window, as BringForward tells.
void ActivateWindow(QWidget* window, const ActivationIds& ids) {
  if (window->windowHandle() != nullptr && ActivateOnX11(window, ids.startupId)) return;
  // Qt's Wayland shell integration hands this variable to the compositor with the next
  // activation request, and then removes it.
  if (!ids.activationToken.isEmpty() && OnWayland()) {
    qputenv("XDG_ACTIVATION_TOKEN", ids.activationToken);
  }
  window->activateWindow();
}

}  // namespace

void BringForward(QWidget* mainWindow, const ActivationIds& ids) {
  QWidget* target = QApplication::activeModalWidget();
  if (!target) target = mainWindow;
  if (!target) return;
  QWidget* owner = target->parentWidget() ? target->parentWidget()->window() : nullptr;
  if (owner && owner->isMinimized()) owner->showNormal();
  if (target->isMinimized() || target->isMaximized()) target->showNormal();
  target->raise();
  ActivateWindow(target, ids);
}

}  // namespace glyphmint
