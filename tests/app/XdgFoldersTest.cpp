#include "app/XdgFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QFile>

#include "support/ScopedEnv.h"

namespace glyphmint {
namespace {

using test::ScopedEnv;

// One value of the variable and of HOME, and the folder each of the three rules gives for it.
TEST(XdgFolders, TakeAbsolutePathsOnlyAndFallBackUnderHome) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  const QString databaseHome = QFile::decodeName(entry->pw_dir);
  const struct {
    std::optional<QByteArray> variable;  // the same value for XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR
    std::optional<QByteArray> home;
    QString config, cache, runtime;
  } cases[] = {
      {"/x/conf", "/h", "/x/conf", "/x/conf", "/x/conf"},
      {"/x//conf/./", "/h", "/x/conf", "/x/conf", "/x/conf"},
      {std::nullopt, "/h", "/h/.config", "/h/.cache", ""},
      {"", "/h/", "/h/.config", "/h/.cache", ""},
      {"relative/conf", "/h", "/h/.config", "/h/.cache", ""},
      {"./conf", "/h", "/h/.config", "/h/.cache", ""},
      // A home that is no absolute path gives way to the password database's.
      {std::nullopt, "relative-home", databaseHome + "/.config", databaseHome + "/.cache", ""},
      {std::nullopt, std::nullopt, databaseHome + "/.config", databaseHome + "/.cache", ""},
  };
  for (const auto& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.variable);
    ScopedEnv cache("XDG_CACHE_HOME", c.variable);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.variable);
    ScopedEnv home("HOME", c.home);
    const QByteArray shown = c.variable.value_or("(unset)") + " | " + c.home.value_or("(unset)");
    EXPECT_EQ(ConfigHome(), c.config) << shown.constData();
    EXPECT_EQ(CacheHome(), c.cache) << shown.constData();
    EXPECT_EQ(RuntimeFolder(), c.runtime) << shown.constData();
  }
}

}  // namespace
}  // namespace glyphmint
