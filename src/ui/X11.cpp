#include "ui/X11.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/WindowSystem.h"

namespace glyphmint::x11 {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Qt's connection and the window's native id; a null connection when this is not X11.
struct Target {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = XCB_NONE;
};

Target TargetOf(QWidget* window) {
  if (window == nullptr || !OnX11()) return {};
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return {};
  return {x11->connection(), static_cast<xcb_window_t>(window->winId())};
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t RootOf(const Target& t) {
  const Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(t.connection, xcb_get_geometry(t.connection, t.window), nullptr), &std::free);
  return geometry ? geometry->root : static_cast<xcb_window_t>(XCB_NONE);
}

}  // namespace

bool AddWindowState(QWidget* window, const char* state) {
  const Target t = TargetOf(window);
  if (t.connection == nullptr) return false;
  const xcb_atom_t property = Atom(t.connection, "_NET_WM_STATE");
  const xcb_atom_t value = Atom(t.connection, state);
  if (property == XCB_ATOM_NONE || value == XCB_ATOM_NONE) return false;
  const Reply<xcb_get_property_reply_t> states(
      xcb_get_property_reply(t.connection,
                             xcb_get_property(t.connection, 0, t.window, property, XCB_ATOM_ATOM, 0, 64), nullptr),
      &std::free);
  if (states && states->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
    const auto* end = atoms + xcb_get_property_value_length(states.get()) / 4;
    if (std::find(atoms, end, value) != end) return true;  // still there from an earlier showing
  }
  xcb_change_property(t.connection, XCB_PROP_MODE_APPEND, t.window, property, XCB_ATOM_ATOM, 32, 1, &value);
  xcb_flush(t.connection);
  return true;
}

bool SetTextProperty(QWidget* window, const char* name, const QByteArray& value) {
  const Target t = TargetOf(window);
  if (t.connection == nullptr) return false;
  xcb_change_property(t.connection, XCB_PROP_MODE_REPLACE, t.window, Atom(t.connection, name),
                      Atom(t.connection, "UTF8_STRING"), 8, static_cast<std::uint32_t>(value.size()),
                      value.constData());
  xcb_flush(t.connection);
  return true;
}

bool RequestActivation(QWidget* window, std::uint32_t time) {
  const Target t = TargetOf(window);
  if (t.connection == nullptr) return false;
  const xcb_window_t root = RootOf(t);
  if (root == XCB_NONE) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = t.window;
  event.type = Atom(t.connection, "_NET_ACTIVE_WINDOW");
  event.data.data32[0] = 1;  // the request comes from an application
  event.data.data32[1] = time;
  event.data.data32[2] = XCB_NONE;  // none of this program's windows is active
  xcb_send_event(t.connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(t.connection);
  return true;
}

bool BroadcastStartupMessage(QWidget* window, const QByteArray& message) {
  const Target t = TargetOf(window);
  if (t.connection == nullptr) return false;
  const xcb_window_t root = RootOf(t);
  if (root == XCB_NONE) return false;
  const xcb_atom_t begin = Atom(t.connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(t.connection, "_NET_STARTUP_INFO");
  const QByteArray bytes = message + '\0';
  for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = t.window;
    event.type = sent == 0 ? begin : more;
    std::memcpy(event.data.data8, bytes.constData() + sent,
                static_cast<std::size_t>(std::min<qsizetype>(20, bytes.size() - sent)));
    xcb_send_event(t.connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
  }
  xcb_flush(t.connection);
  return true;
}

}  // namespace glyphmint::x11
