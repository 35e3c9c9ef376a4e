#include "app/Activation.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace glyphmint {

namespace {

constexpr char kStartupIdName[] = "DESKTOP_STARTUP_ID";
constexpr char kActivationTokenName[] = "XDG_ACTIVATION_TOKEN";

bool IsValidId(const QByteArray& value) {
  if (value.isEmpty() || value.size() > kMaxIdLength) return false;
  for (const char c : value) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

QByteArray ValidOrEmpty(const QByteArray& value) { return IsValidId(value) ? value : QByteArray(); }

// The X server time stamp that a startup-notification id carries after "_TIME"; 0 when it
// has none.
xcb_timestamp_t TimeStampOf(const QByteArray& startupId) {
  const qsizetype at = startupId.lastIndexOf("_TIME");
  if (at < 0) return XCB_CURRENT_TIME;
  bool ok = false;
  const qulonglong value = startupId.mid(at + 5).toULongLong(&ok);
  return ok && value <= 0xFFFFFFFFu ? static_cast<xcb_timestamp_t>(value) : XCB_CURRENT_TIME;
}

// Ends the launcher's startup notification for id: a "remove" message, split into 20-byte
// client messages to the root window as the startup-notification protocol has it.
void SendStartupRemove(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t begin,
                       xcb_atom_t more, const QByteArray& id) {
  QByteArray message = "remove: ID=";
  for (const char ch : id) {
    if (ch == '"' || ch == '\\') message += '\\';
    message += ch;
  }
  message += '\0';
  for (qsizetype sent = 0; sent < message.size(); sent += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = window;
    event.type = sent == 0 ? begin : more;
    std::memcpy(event.data.data8, message.constData() + sent,
                static_cast<std::size_t>(qMin<qsizetype>(20, message.size() - sent)));
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
  }
}

// On X11, with a startup id: the id on the window (_NET_STARTUP_ID), an activation request
// carrying the id's time stamp (the moment of the user's launch, which a window manager that
// prevents focus stealing compares with the user's last input elsewhere), and the end of the
// launcher's busy cursor. False when this is not X11, so that the plain request is made.
bool ActivateOnX11(QWindow* window, const QByteArray& startupId) {
  if (startupId.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());

  const char* names[] = {"_NET_STARTUP_ID", "UTF8_STRING", "_NET_ACTIVE_WINDOW", "_NET_STARTUP_INFO_BEGIN",
                         "_NET_STARTUP_INFO"};
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
  }
  const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, id);
  xcb_atom_t atoms[std::size(names)] = {};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookies[i], nullptr),
                                                                          &std::free);
    if (reply) atoms[i] = reply->atom;
  }
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, geometryCookie, nullptr), &std::free);
  if (!geometry) return false;
  const xcb_window_t root = geometry->root;
  const auto [netStartupId, utf8String, netActiveWindow, startupInfoBegin, startupInfo] = atoms;

  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netStartupId, utf8String, 8,
                      static_cast<uint32_t>(startupId.size()), startupId.constData());
  const xcb_timestamp_t time = TimeStampOf(startupId);
  const bool activated = time != XCB_CURRENT_TIME;
  if (activated) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = netActiveWindow;
    event.data.data32[0] = 1;  // the request comes from an application
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_NONE;  // none of this program's windows is active
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  }
  SendStartupRemove(c, root, id, startupInfoBegin, startupInfo, startupId);
  xcb_flush(c);
  return activated;
}

}  // namespace

ActivationIds ActivationIdsFromEnvironment() {
  return {ValidOrEmpty(qgetenv(kStartupIdName)), ValidOrEmpty(qgetenv(kActivationTokenName))};
}

QByteArray RequestLine(const ActivationIds& ids) {
  QByteArray line = "raise";
  if (IsValidId(ids.startupId)) line += QByteArray(" ") + kStartupIdName + '=' + ids.startupId;
  if (IsValidId(ids.activationToken)) line += QByteArray(" ") + kActivationTokenName + '=' + ids.activationToken;
  return line + '\n';
}

std::optional<ActivationIds> ParseRequestLine(const QByteArray& line) {
  const QList<QByteArray> fields = line.split(' ');
  if (fields.front() != "raise") return std::nullopt;
  ActivationIds ids;
  for (qsizetype i = 1; i < fields.size(); ++i) {
    const qsizetype equals = fields[i].indexOf('=');
    if (equals <= 0) return std::nullopt;
    const QByteArray name = fields[i].left(equals);
    const QByteArray value = fields[i].mid(equals + 1);
    if (!IsValidId(value)) return std::nullopt;
    if (name == kStartupIdName) {
      ids.startupId = value;
    } else if (name == kActivationTokenName) {
      ids.activationToken = value;
    }
  }
  return ids;
}

void ActivateWindow(QWidget* window, const ActivationIds& ids) {
  QWindow* handle = window->windowHandle();
  if (handle != nullptr && ActivateOnX11(handle, ids.startupId)) return;
  // Qt's Wayland shell integration hands this variable to the compositor with the next
  // activation request, and then removes it.
  if (!ids.activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    qputenv(kActivationTokenName, ids.activationToken);
  }
  window->activateWindow();
}

}  // namespace glyphmint
