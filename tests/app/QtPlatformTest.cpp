#include "app/QtPlatform.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "support/ScopedEnv.h"

namespace glyphmint {
namespace {

using test::ScopedEnv;

TEST(QtPlatformFor, PrefersX11UnderWaylandAndKeepsTheUsersChoice) {
  const struct {
    const char* qpa;
    const char* wayland;
    const char* display;
    const char* expected;
  } cases[] = {
      {"", "", ":0", ""},                     // X11 session: Qt's own choice
      {"", "", "", ""},                       // no display at all: Qt says so itself
      {"", "wayland-0", ":0", "xcb;wayland"},  // Wayland with XWayland
      {"", "wayland-0", "", "wayland"},        // Wayland alone
      {"wayland", "wayland-0", ":0", ""},      // the user's choice stands
      {"offscreen", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QtPlatformFor(c.qpa, c.wayland, c.display), QByteArray(c.expected))
        << c.qpa << " | " << c.wayland << " | " << c.display;
  }
}

TEST(ChooseQtPlatform, SetsTheEnvironmentOnlyWhenTheUserChoseNothing) {
  ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray("wayland-0"));
  ScopedEnv display("DISPLAY", QByteArray(":1"));
  {
    ScopedEnv qpa("QT_QPA_PLATFORM", std::nullopt);
    ChooseQtPlatform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb;wayland"));
  }
  ScopedEnv qpa("QT_QPA_PLATFORM", QByteArray("wayland"));
  ChooseQtPlatform();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
}

// The display in the guard's names: the same X server whatever screen or spelling names it, the
// Wayland socket for Wayland, none for a platform without a display.
TEST(DisplayNameFor, NamesTheDisplayThatThePlatformOpensFirst) {
  const struct {
    const char* qpa;
    const char* wayland;
    const char* display;
    const char* expected;
  } cases[] = {
      {"", "", ":0", ":0"},
      {"", "", ":0.1", ":0"},
      {"", "", "unix:0", ":0"},
      {"xcb", "", "localhost:10.0", "localhost:10"},
      {"xcb;wayland", "wayland-1", ":1", ":1"},
      {"wayland", "wayland-1", ":1", "wayland-1"},
      {"wayland-egl", "/run/user/1000/wayland-2", "", "/run/user/1000/wayland-2"},
      {"wayland", "", "", "wayland-0"},
      {"offscreen", "wayland-1", ":1", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayNameFor(c.qpa, c.wayland, c.display), QString::fromLatin1(c.expected))
        << c.qpa << " | " << c.wayland << " | " << c.display;
  }
}

// A bus that is named, or that stands where the D-Bus library looks by itself, stays in use;
// otherwise none may be launched.
TEST(SessionBusAddressFor, DisablesTheLaunchOnlyWhereNoBusIsNamedOrInTheRuntimeFolder) {
  QTemporaryDir withBus, withFile, empty;
  ASSERT_TRUE(withBus.isValid() && withFile.isValid() && empty.isValid());
  const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(withBus.filePath("bus"));
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  QFile file(withFile.filePath("bus"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const struct {
    QByteArray address;
    QString runtime;
    QByteArray expected;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", empty.path(), ""},
      {"unix:path=/nonexistent", QString(), ""},
      {"", withBus.path(), ""},
      {"", QString(), "disabled:"},
      {"", empty.path(), "disabled:"},
      {"", withFile.path(), "disabled:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionBusAddressFor(c.address, c.runtime), c.expected) << c.address.constData() << " | " << c.runtime.toStdString();
  }
  ::close(bus);
}

}  // namespace
}  // namespace glyphmint
