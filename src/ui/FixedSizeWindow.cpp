#include "ui/FixedSizeWindow.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "ui/WindowSystem.h"

namespace glyphmint {

namespace {
constexpr Qt::WindowStates kSized = Qt::WindowMaximized | Qt::WindowFullScreen;
}

FixedSizeWindow::FixedSizeWindow(QWidget& widget) : QObject(&widget), widget_(widget) {
  if (OnWayland()) widget_.installEventFilter(this);
}

bool FixedSizeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &widget_ && event->type() == QEvent::Show && window_ == nullptr &&
      widget_.windowHandle() != nullptr) {
    window_ = widget_.windowHandle();
    // Emitted as soon as the state is asked for, the request to the compositor written but
    // not yet answered: from the title bar, the program or anyone else holding the window.
    connect(window_, &QWindow::windowStateChanged, this, &FixedSizeWindow::StateAsked);
    window_->installEventFilter(this);
  } else if (watched == window_ && event->type() == QEvent::WindowStateChange && event->spontaneous()) {
    // The state the compositor configured and Qt has answered.
    const Qt::WindowStates states = window_->windowStates();
    if (states & kSized) {
      if (stage_ == Stage::Lifted) {
        stage_ = Stage::Leaving;
        // Asked once the window has drawn itself at the configured size: weston takes a
        // request to leave the state only from a window that is in it.
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (window_ != nullptr) window_->setWindowStates(window_->windowStates() & ~kSized);
            },
            Qt::QueuedConnection);
      }
    } else if (stage_ == Stage::Leaving) {
      stage_ = Stage::Normal;
      window_->setMinimumSize(widget_.minimumSize());
      window_->setMaximumSize(widget_.maximumSize());
    }
  }
  return false;
}

void FixedSizeWindow::StateAsked(Qt::WindowState state) {
  if (!(kSized & state) || stage_ != Stage::Normal || widget_.minimumSize() != widget_.maximumSize()) return;
  stage_ = Stage::Lifted;
  window_->setMinimumSize(QSize(0, 0));
  window_->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace glyphmint
