#include "app/QtPlatform.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace glyphmint
