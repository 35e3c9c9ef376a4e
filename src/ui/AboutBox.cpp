#include "ui/AboutBox.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/AppInfo.h"
#include "ui/MainWindow.h"
#include "ui/TwipsRect.h"
#include "ui/WindowLook.h"

namespace glyphmint {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Asks the X11 window manager to keep the (not yet mapped) window out of the task bar. Qt has
// no flag for it; its own states (modal, above, ...) are merged into the property on mapping,
// and the window manager drops the property when the window is hidden. Other platforms: nothing.
void KeepOutOfTaskBar(QWidget* window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> states(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr),
      &std::free);
  if (states && states->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
    const auto* end = atoms + xcb_get_property_value_length(states.get()) / 4;
    if (std::find(atoms, end, skip) != end) return;  // still there from an earlier showing
  }
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
  xcb_flush(connection);
}

}  // namespace

frmAbout::frmAbout(frmMain* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      owner_(owner) {
  setObjectName(QStringLiteral("frmAbout"));
  setModal(true);
  // The client area's top-left corner stands at a fixed place on the screen.
  setGeometry(TwipsRect(2340, 1935, 4155, 1215));
  setFixedSize(Px(4155), Px(1215));

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setGeometry(TwipsRect(3120, 120, 945, 345));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

  picIcon = new QLabel(this);
  picIcon->setGeometry(TwipsRect(240, 240, 540, 540));
  picIcon->setFocusPolicy(Qt::StrongFocus);
  picIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  lblTitle = new QLabel(this);
  // In the palette's text colour like every other text (black in a light palette): a fixed
  // black title would be unreadable on a dark desktop theme.
  lblTitle->setGeometry(TwipsRect(1050, 240, 1845, 225));

  lblVersion = new QLabel(this);
  lblVersion->setGeometry(TwipsRect(1080, 480, 1725, 225));

  lblCopyright = new QLabel(this);
  lblCopyright->setGeometry(TwipsRect(1080, 720, 2895, 495));
  lblCopyright->setWordWrap(true);
  lblCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  setTabOrder(cmdOK, picIcon);
  ApplyWindowLook(this);
}

void frmAbout::Form_Load() {
  const QString title = QString::fromUtf8(kAppTitle);
  setWindowTitle(title + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
  lblVersion->setText(
      QStringLiteral("ﾊﾞｰｼﾞｮﾝ %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
  lblTitle->setText(title);
  lblCopyright->setText(QStringLiteral("パスワードはOSの暗号論的乱数から作られます。"));
  // The picture itself is drawn when the box shows, for the pixels of its screen.
  picIcon->resize(Px(540), Px(540));
  setWindowIcon(owner_->windowIcon());
}

void frmAbout::cmdOK_Click() { hide(); }

void frmAbout::showEvent(QShowEvent* event) {
  // The main window's icon at the picture box's size (from the scalable image: the drawn
  // 32 x 32 image does not match it), for the screen's pixels.
  picIcon->setPixmap(owner_->windowIcon().pixmap(picIcon->size(), devicePixelRatioF()));
  // Sent before the window is mapped: the hint goes with every showing.
  KeepOutOfTaskBar(this);
  QDialog::showEvent(event);
  cmdOK->setFocus(Qt::ActiveWindowFocusReason);
}

void frmAbout::closeEvent(QCloseEvent* event) {
  // The close button (or Alt+F4) unloads the box rather than hiding it.
  unloaded_ = true;
  QDialog::closeEvent(event);
}

}  // namespace glyphmint
