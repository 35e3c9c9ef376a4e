#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace glyphmint {

// Keeps a window of fixed size in the normal state when it is asked to be maximized or full
// screen on Wayland. Qt's own title bar there offers maximize on every window, and a program's
// own call asks the same; Qt sends the request to the compositor as it is, and a compositor
// such as weston then configures the window's maximized size and ends the client whose window
// does not take exactly that size. So the window takes the configured size for as long as the
// state lasts (its size limits are lifted while the request is on its way) and asks to be
// normal again at once; back in the normal state it has its fixed size again. On X11 the window
// manager reads the fixed size from the window's hints and offers no maximize: nothing to do.
// Made a child of the window; it works from the window's first show.
class FixedSizeWindow final : public QObject {
 public:
  explicit FixedSizeWindow(QWidget& widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StateAsked(Qt::WindowState state);

  QWidget& widget_;
  QPointer<QWindow> window_;
  enum class Stage { Normal, Lifted, Leaving } stage_ = Stage::Normal;
};

}  // namespace glyphmint
