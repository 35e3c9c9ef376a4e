/*
 * Checks where the settings file goes, which paths count as writable and how a user id becomes a
 * login name. The table-driven test turns each row into a folder, perhaps a file, a write check
 * and values for HOME and XDG_CONFIG_HOME, then compares the one path that comes back. File
 * presence is real there, while write permission is simulated. The later tests cover the file's
 * name, then the real write check and the password database lookup.
 */
#include "app/SettingsLocation.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <set>

#include "support/ScopedEnv.h"

namespace glyphmint {
namespace {

using test::ScopedEnv;

// kUnset and kEmpty are kept apart because a variable can exist with an empty value; both are
// expected to lead to the home folder's .config.
enum class ConfigHome { kUnset, kEmpty, kRelative, kAbsolute };
// The values index the expected[] array in the test body, so the order here and there must stay
// the same.
enum class Place { kBeside, kConfigHome, kHomeConfig };

// Where the executable lies: the test's own folder, a folder of the system, or a link to one.
constexpr const char* kOwnFolder = nullptr;
// A marker compared by pointer and not used as a path, so a row must name this constant; a literal
// with the same text need not compare equal.
constexpr const char* kLinkToUsrBin = "(a link to /usr/bin)";

struct PathCase {
  const char* name;
  const char* folder;
  bool folderWritable;
  bool filePresent;
  bool fileWritable;
  ConfigHome configHome;  // XDG_CONFIG_HOME
  Place expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class IniFilePathRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(IniFilePathRule, BesideTheExecutableWhenWritableElseInTheConfigFolder) {
  const PathCase& c = GetParam();
  QTemporaryDir programDir, home;
  ASSERT_TRUE(programDir.isValid() && home.isValid());
  QString folder = programDir.path();
  if (c.folder == kLinkToUsrBin) {
    folder = programDir.filePath("bin");
    // The executable's path then lies in the temporary folder as text, and only following the link
    // shows that it is in /usr.
    ASSERT_TRUE(QFile::link("/usr/bin", folder));
  } else if (c.folder != kOwnFolder) {
    folder = QString::fromLatin1(c.folder);
  }
  const QString exe = folder + "/glyphmint";
  const QString beside = exe + ".ini";
  // Opening the file for writing below would otherwise create or empty one in a system folder such
  // as /usr/bin.
  ASSERT_TRUE(!c.filePresent || c.folder == kOwnFolder) << "no file is made outside the test's folder";
  if (c.filePresent) {
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The check under test answers from the case; root would pass every real one.
  std::set<QString> writable;
  // The set matches exact strings, so a path spelled differently, for instance with a trailing
  // slash, counts as not writable.
  if (c.folderWritable) writable.insert(folder);
  if (c.fileWritable) writable.insert(beside);
  const auto canWrite = [&](const QString& path) { return writable.count(path) > 0; };

  // Differs from .config on purpose, so that the two fallback places cannot be mistaken for each
  // other. The folder is not created, as only the path is compared.
  const QString configHome = home.filePath("elsewhere/config");
  std::optional<QByteArray> xdg;
  switch (c.configHome) {
    case ConfigHome::kUnset: break;
    case ConfigHome::kEmpty: xdg = QByteArray(""); break;
    case ConfigHome::kRelative: xdg = QByteArray("elsewhere/config"); break;
    case ConfigHome::kAbsolute: xdg = QFile::encodeName(configHome); break;
  }
  ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
  ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg);

  // In Place order. For NeitherConfigHomeSet nothing is writable and the variable is absolute, so
  // index 1 is expected: elsewhere/config/glyphmint/glyphmint.ini under the temporary home.
  const QString expected[] = {beside, configHome + "/glyphmint/glyphmint.ini",
                              home.path() + "/.config/glyphmint/glyphmint.ini"};
  EXPECT_EQ(IniFilePathFor(exe, canWrite), expected[static_cast<int>(c.expected)]);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFilePathRule,
    ::testing::Values(
        PathCase{"WritableFolder", kOwnFolder, true, false, false, ConfigHome::kAbsolute, Place::kBeside},
        PathCase{"WritableFolderAndFile", kOwnFolder, true, true, true, ConfigHome::kUnset, Place::kBeside},
        // A read-only file in a writable folder: the writer replaces it through the folder.
        PathCase{"WritableFolderReadOnlyFile", kOwnFolder, true, true, false, ConfigHome::kUnset,
                 Place::kBeside},
        PathCase{"WritableFileInReadOnlyFolder", kOwnFolder, false, true, true, ConfigHome::kAbsolute,
                 Place::kBeside},
        // Only a file that is there can be written in a folder that takes no new files.
        PathCase{"MissingFileInReadOnlyFolder", kOwnFolder, false, false, true, ConfigHome::kUnset,
                 Place::kHomeConfig},
        PathCase{"NeitherConfigHomeUnset", kOwnFolder, false, true, false, ConfigHome::kUnset,
                 Place::kHomeConfig},
        PathCase{"NeitherConfigHomeSet", kOwnFolder, false, true, false, ConfigHome::kAbsolute,
                 Place::kConfigHome},
        PathCase{"NeitherConfigHomeEmpty", kOwnFolder, false, false, false, ConfigHome::kEmpty,
                 Place::kHomeConfig},
        PathCase{"NeitherConfigHomeRelative", kOwnFolder, false, false, false, ConfigHome::kRelative,
                 Place::kHomeConfig},
        // The /usr tree is not written at run time, even where the user (root) may.
        PathCase{"UnderUsrWritable", "/usr/bin", true, false, true, ConfigHome::kAbsolute, Place::kConfigHome},
        PathCase{"UnderUsrLocalWritable", "/usr/local/bin", true, false, true, ConfigHome::kUnset,
                 Place::kHomeConfig},
        PathCase{"ThroughALinkIntoUsr", kLinkToUsrBin, true, false, true, ConfigHome::kUnset, Place::kHomeConfig},
        PathCase{"NameLikeUsrOutsideIt", "/usrlocal/bin", true, false, false, ConfigHome::kUnset, Place::kBeside}),
    [](const ::testing::TestParamInfo<PathCase>& param) { return std::string(param.param.name); });

// The extension is appended, not swapped for what follows a dot: glyphmint-1.2 gives
// glyphmint-1.2.ini, where replacing a suffix would give glyphmint-1.ini.
TEST(IniFilePathFor, IsNamedAfterTheExecutablesWholeFileName) {
  const auto anywhere = [](const QString&) { return true; };
  const struct {
    const char* executable;
    const char* expected;
  } cases[] = {
      {"/opt/glyphmint/bin/glyphmint", "/opt/glyphmint/bin/glyphmint.ini"},
      {"/home/ユーザー/My Tools/pw gen", "/home/ユーザー/My Tools/pw gen.ini"},
      {"/opt/local/bin/glyphmint-1.2", "/opt/local/bin/glyphmint-1.2.ini"},
      {"/srv/glyph.mint.v2", "/srv/glyph.mint.v2.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IniFilePathFor(QString::fromUtf8(c.executable), anywhere), QString::fromUtf8(c.expected))
        << c.executable;
  }
  // The name carries over to the configuration folder.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
  ScopedEnv xdgEnv("XDG_CONFIG_HOME", std::nullopt);
  // Only the file takes the executable's name; the folder stays glyphmint.
  EXPECT_EQ(IniFilePathFor("/usr/bin/glyphmint-1.2", [](const QString&) { return false; }),
            home.path() + "/.config/glyphmint/glyphmint-1.2.ini");
}

TEST(UserCanWrite, FollowsTheKernelsAnswer) {
  // Whether another user is refused is seen in the package's install test, which runs the
  // program as an unprivileged user; root passes every permission check.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_TRUE(UserCanWrite(dir.path()));
  // A missing path is refused even though its parent folder is writable, so a file yet to be
  // created has to be judged by its folder.
  EXPECT_FALSE(UserCanWrite(dir.filePath("missing")));
  EXPECT_FALSE(UserCanWrite(QString()));
}

TEST(LoginNameOf, IsThePasswordDatabaseNameOrEmpty) {
  // Counts up from 60000 to the first id without an entry, since a fixed number might belong to an
  // account on some machine.
  uid_t unknown = 60000;
  while (getpwuid(unknown) != nullptr) ++unknown;
  EXPECT_EQ(LoginNameOf(0), QStringLiteral("root"));
  // QString compares null and empty as equal, so either result passes.
  EXPECT_EQ(LoginNameOf(unknown), QString()) << unknown;
}

}  // namespace
}  // namespace glyphmint
