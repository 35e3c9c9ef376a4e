#include "app/StartupValues.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <QString>

namespace glyphmint {
namespace {

TEST(IniFilePathFor, IsTheExecutablesFolderAndBaseNameWithIni) {
  const struct {
    const char* executable;
    const char* expected;
  } cases[] = {
      {"/opt/glyphmint/bin/glyphmint", "/opt/glyphmint/bin/glyphmint.ini"},
      {"/home/ユーザー/My Tools/pw gen", "/home/ユーザー/My Tools/pw gen.ini"},
      {"/usr/local/bin/glyphmint.old", "/usr/local/bin/glyphmint.ini"},
      {"/srv/glyph.mint.v2", "/srv/glyph.mint.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IniFilePathFor(QString::fromUtf8(c.executable)), QString::fromUtf8(c.expected))
        << c.executable;
  }
}

TEST(LoginNameOf, IsThePasswordDatabaseNameOrEmpty) {
  uid_t unknown = 60000;
  while (getpwuid(unknown) != nullptr) ++unknown;
  EXPECT_EQ(LoginNameOf(0), QStringLiteral("root"));
  EXPECT_EQ(LoginNameOf(unknown), QString()) << unknown;
}

}  // namespace
}  // namespace glyphmint
