#include "settings/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "settings/LockedFile.h"
#include "support/Capabilities.h"
#include "support/FileSizeLimit.h"

namespace glyphmint {
namespace {

using namespace std::string_literals;

// The section a first run with the default selection writes.
const std::string kExample =
    "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=8\r\nUpper=On\r\nLower=On\r\nNumber=On\r\n"
    "Mark=#%&-=_\r\n";

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class IniFileTest : public ::testing::Test {
 protected:
  void Put(const std::string& bytes) const {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(Bytes(bytes)), static_cast<qint64>(bytes.size()));
  }
  std::optional<std::string> Get() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
  }
  QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); }

  QTemporaryDir dir_;
  QString path_ = dir_.filePath("Glyphmint.ini");
};

TEST(TrimAtNullTest, CutsAtTheFirstNul) {
  const struct {
    std::string in, out;
  } cases[] = {{"", ""}, {"abc", "abc"}, {"ab\0cd\0e"s, "ab"}, {"\0abc"s, ""}, {"abc\0"s, "abc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(TrimAtNull(Text(c.in)), Text(c.out));
  }
}

TEST_F(IniFileTest, ReadsFilesAsWrittenAndAsEditedByHand) {
  const std::string longLine(100000, 'x');
  std::string binary;
  for (int i = 0; i < 1024; ++i) binary += static_cast<char>(i * 37 % 256);
  const struct {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"a plain key", kExample, "user", "Top", "600"},
      {"a value holding =, read to the end of its line", kExample, "user", "Mark", "#%&-=_"},
      {"nothing after =", "[user]\r\nLength=\r\n", "user", "Length", ""},
      {"a missing key", kExample, "user", "Height", ""},
      {"a missing section", kExample, "other", "Top", ""},
      {"a value of spaces only", "[user]\r\nMark=    \r\n", "user", "Mark", ""},
      {"blanks around = and the name", "[user]\r\n Length = 7 \r\n", "user", "Length", "7"},
      {"tabs around = and the name", "[user]\r\n\tLength\t=\t7\t\r\n", "user", "Length", "7"},
      {"marks of every kind in a value", "[user]\r\nMark=!\"#=;[]\\'`\r\n", "user", "Mark", "!\"#=;[]\\'`"},
      {"a key name in capitals", "[user]\r\nWINDOW=Normal\r\n", "user", "Window", "Normal"},
      {"a section name in capitals", "[USER]\r\nTop=5\r\n", "user", "Top", "5"},
      {"blanks inside the brackets", "[ user ]\r\nTop=5\r\n", "user", "Top", "5"},
      // Login names differ by letter case on Linux: a section of exactly the name wins.
      {"the section of exactly the name wins over one in capitals", "[USER]\r\nTop=1\r\n[user]\r\nTop=2\r\n",
       "user", "Top", "2"},
      {"the section of exactly the name wins over one in small letters", "[alice]\r\nTop=1\r\n[Alice]\r\nTop=2\r\n",
       "Alice", "Top", "2"},
      {"letters beyond ASCII are compared exactly", "[\xC3\x84rger]\r\nTop=1\r\n", "\xC3\xA4rger", "Top", ""},
      {"the Kelvin sign is no k", "[k]\r\nTop=1\r\n", "\xE2\x84\xAA", "Top", ""},
      {"k is no Kelvin sign", "[\xE2\x84\xAA]\r\nTop=1\r\n", "k", "Top", ""},
      {"a name with a blank in front is not the name", kExample, " user", "Top", ""},
      {"a name with a tab behind is not the name", kExample, "user\t", "Top", ""},
      {"a lone quotation mark", "[user]\r\nMark=\"\r\n", "user", "Mark", "\""},
      {"quotation marks are kept", "[user]\r\nMark=\"#%\"\r\n", "user", "Mark", "\"#%\""},
      {"a value over 254 bytes", "[user]\r\nMark=" + std::string(300, 'a') + "\r\n", "user", "Mark",
       std::string(254, 'a')},
      {"spaces the cut leaves at the end go", "[user]\r\nMark=" + std::string(253, 'a') + " bc\r\n", "user", "Mark",
       std::string(253, 'a')},
      {"the cut counts bytes, not characters", "[user]\r\nMark=" + Repeat("\xC3\xA9", 130) + "\r\n", "user", "Mark",
       Repeat("\xC3\xA9", 127)},
      {"a NUL in a value ends it", "[user]\r\nMark=ab\0cd\r\n"s, "user", "Mark", "ab"},
      {"a key of the section before", "[other]\r\nTop=5\r\n[user]\r\nLeft=1\r\n", "user", "Top", ""},
      {"a key of the section after", "[user]\r\nLeft=1\r\n[other]\r\nTop=5\r\n", "user", "Top", ""},
      {"a key before the first section", "Top=5\r\n[user]\r\nLeft=1\r\n", "user", "Top", ""},
      {"of a section twice, the first counts", "[user]\r\nTop=1\r\n[x]\r\n[user]\r\nTop=2\r\nLeft=3\r\n", "user",
       "Top", "1"},
      {"the second of a section twice is not read", "[user]\r\nTop=1\r\n[user]\r\nLeft=3\r\n", "user", "Left", ""},
      {"of a key twice, the first counts", "[user]\r\nTop=1\r\nTop=2\r\n", "user", "Top", "1"},
      {"LF line ends", "[user]\nTop=1\nLeft=2\n", "user", "Left", "2"},
      {"a last line without line end", "[user]\r\nMark=abc", "user", "Mark", "abc"},
      {"no line ends at all", "[user]Top=1", "user", "Top", ""},
      {"comments and blank lines of another program",
       "; written by another tool\r\n\r\n[user]\r\n# note\r\n\r\n;Top=1\r\nTop=12\r\n", "user", "Top", "12"},
      {"a 100,000-character line before the key", "[user]\r\n" + longLine + "\r\nTop=5\r\n", "user", "Top", "5"},
      {"a 100,000-character value", "[user]\r\nMark=" + longLine + "\r\n", "user", "Mark", std::string(254, 'x')},
      {"binary bytes before the section", binary + "\r\n[user]\r\nTop=5\r\n", "user", "Top", "5"},
      {"binary bytes only", binary, "user", "Top", ""},
      {"a byte order mark in front", "\xEF\xBB\xBF[user]\r\nTop=5\r\n", "user", "Top", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.file);
    EXPECT_EQ(ReadIniString(path_, c.section, c.key), Text(c.expected));
  }
}

TEST_F(IniFileTest, ReadingAMissingFileCreatesNothing) {
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "");
  EXPECT_EQ(ReadIniString(dir_.filePath("missing/Glyphmint.ini"), "user", "Top"), "");
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(IniFileTest, WritesReplaceInPlaceAndKeepEverythingElse) {
  const struct {
    const char* what;
    std::optional<std::string> before;  // nothing: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"a missing file is created", std::nullopt, "user", "Mark", "x", "[user]\r\nMark=x\r\n"},
      {"an existing key is replaced in its line",
       "[other]\r\nTop=1\r\n[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\n[last]\r\nTop=2\r\n", "user", "Top",
       "700", "[other]\r\nTop=1\r\n[user]\r\nWindow=Normal\r\nTop=700\r\nLeft=900\r\n[last]\r\nTop=2\r\n"},
      {"the file's spelling of the names stays, the blanks go", "[USER]\r\n  TOP = 600 \r\n", "user", "Top", "700",
       "[USER]\r\nTOP=700\r\n"},
      {"a new key follows the last key of its section", "[user]\r\nTop=1\r\n\r\n; note\r\n[other]\r\nX=1\r\n", "user",
       "Left", "2", "[user]\r\nTop=1\r\nLeft=2\r\n\r\n; note\r\n[other]\r\nX=1\r\n"},
      {"a new key in a section without keys", "[user]\r\n[other]\r\nX=1\r\n", "user", "Left", "2",
       "[user]\r\nLeft=2\r\n[other]\r\nX=1\r\n"},
      {"a new section goes at the end", "[other]\r\nX=1\r\n", "user", "Left", "2",
       "[other]\r\nX=1\r\n[user]\r\nLeft=2\r\n"},
      {"a last line without line end gets one", "[other]\r\nX=1", "user", "Left", "2",
       "[other]\r\nX=1\r\n[user]\r\nLeft=2\r\n"},
      {"a replaced last line without line end", "[user]\r\nTop=1", "user", "Top", "2", "[user]\r\nTop=2\r\n"},
      {"LF lines stay as they are", "[user]\nTop=1\nLeft=2\n", "user", "Top", "5", "[user]\nTop=5\r\nLeft=2\n"},
      {"the section of exactly the name wins over one in capitals", "[USER]\r\nTop=1\r\n[user]\r\nTop=2\r\n", "user",
       "Top", "9", "[USER]\r\nTop=1\r\n[user]\r\nTop=9\r\n"},
      {"the Kelvin sign's section is not k's", "[k]\r\nTop=1\r\n", "\xE2\x84\xAA", "Top", "5",
       "[k]\r\nTop=1\r\n[\xE2\x84\xAA]\r\nTop=5\r\n"},
      {"only the first of a key or section twice", "[user]\r\nTop=1\r\nTop=2\r\n[user]\r\nTop=3\r\n", "user", "Top",
       "9", "[user]\r\nTop=9\r\nTop=2\r\n[user]\r\nTop=3\r\n"},
      {"a value is written without blanks", "[user]\r\nLength=8\r\n", "user", "Length", "  7\t ",
       "[user]\r\nLength=7\r\n"},
      {"an empty value", "[user]\r\nMark=#\r\n", "user", "Mark", "", "[user]\r\nMark=\r\n"},
      {"lines before the first section and binary bytes stay", "junk\0\xFF\x01\r\n[user]\r\nTop=1\r\n;\x80\r\n"s,
       "user", "Top", "2", "junk\0\xFF\x01\r\n[user]\r\nTop=2\r\n;\x80\r\n"s},
      {"a byte order mark stays", "\xEF\xBB\xBF[user]\r\nTop=1\r\n", "user", "Top", "2",
       "\xEF\xBB\xBF[user]\r\nTop=2\r\n"},
      {"names in the locale's encoding", std::nullopt, "\xE5\xB1\xB1\xE7\x94\xB0", "Mark", "\xC3\xA9",
       "[\xE5\xB1\xB1\xE7\x94\xB0]\r\nMark=\xC3\xA9\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path_);
    if (c.before) Put(*c.before);
    EXPECT_EQ(WriteIniString(path_, Text(c.section), c.key, Text(c.value)), 0);
    EXPECT_EQ(Get(), c.after);
    EXPECT_EQ(ReadIniString(path_, Text(c.section), c.key), Text(c.value).trimmed());
  }
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatCouldNotBeReadBack) {
  const struct {
    const char *section, *key, *value;
  } cases[] = {{"user", "Mark", "a\r\n[other]"}, {"user", "Mark", "a\nb"}, {"user", "To\rp", "1"},
               {"us\ner", "Top", "1"},           {"user", "a=b", "1"},   {"user", " [x", "1"},
               {" user", "Top", "1"},            {"user ", "Top", "1"},  {"\tnew", "Top", "1"}};
  Put(kExample);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(WriteIniString(path_, c.section, c.key, c.value), -1);
    EXPECT_EQ(Get(), kExample);
  }
}

TEST_F(IniFileTest, FailedWritesLeaveNothingBehind) {
  const QString inMissingFolder = dir_.filePath("missing/Glyphmint.ini");
  EXPECT_EQ(WriteIniString(inMissingFolder, "user", "Top", "1"), -1);
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("missing")));

  ASSERT_TRUE(QDir(dir_.path()).mkdir("Glyphmint.ini"));
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "");
  EXPECT_EQ(WriteIniString(path_, "user", "Top", "1"), -1);
  EXPECT_TRUE(QFileInfo(path_).isDir());
  EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
}

TEST_F(IniFileTest, APipeIsNeitherOpenedNorReplaced) {
  // Opening a pipe without a writer would block; neither call may get that far.
  ASSERT_EQ(mkfifo(path_.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "");
  EXPECT_EQ(WriteIniString(path_, "user", "Top", "1"), -1);
  struct stat st {};
  ASSERT_EQ(stat(path_.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniFileTest, AFullDiskLeavesTheOldFileAsItWas) {
  Put(kExample);
  qint16 status;
  {
    // The file-size limit makes every write past its first bytes fail, as on a full disk.
    const test::FileSizeLimit limit(16);
    status = WriteIniString(path_, "user", "Top", "700");
  }

  EXPECT_EQ(status, -1);
  EXPECT_EQ(Get(), kExample);
  EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});  // no temporary file left over
}

TEST_F(IniFileTest, TheNewFileTakesTheOldOnesPlaceWithItsPermissions) {
  if (!test::SeesEveryAttribute()) GTEST_SKIP() << test::kNoRename;
  Put(kExample);
  const QByteArray name = path_.toLocal8Bit();
  ASSERT_EQ(chmod(name.constData(), 0640), 0);
  // A second name for the old file: a rewrite in place would change what it shows.
  const QString oldLink = dir_.filePath("old.ini");
  ASSERT_EQ(link(name.constData(), oldLink.toLocal8Bit().constData()), 0);

  EXPECT_EQ(WriteIniString(path_, "user", "Top", "700"), 0);

  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "700");
  EXPECT_EQ(ReadIniString(oldLink, "user", "Top"), "600");
  struct stat st {};
  ASSERT_EQ(stat(name.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), (QStringList{"Glyphmint.ini", "old.ini"}));
}

TEST_F(IniFileTest, AFileBeyondTheSizeLimitIsLeftAlone) {
  Put("[user]\r\nTop=5\r\n");
  QFile file(path_);
  ASSERT_TRUE(file.resize(kMaxIniFileBytes));  // padded with NUL bytes
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "5");

  ASSERT_TRUE(file.resize(kMaxIniFileBytes + 1));
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "");
  EXPECT_EQ(WriteIniString(path_, "user", "Top", "6"), -1);
  const std::optional<std::string> after = Get();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, "[user]\r\nTop=5\r\n" + std::string(kMaxIniFileBytes + 1 - 15, '\0'));
}

TEST_F(IniFileTest, AValueThatIsAlreadyThereLeavesTheFileUntouched) {
  Put(kExample);
  struct stat before {};
  ASSERT_EQ(stat(path_.toLocal8Bit().constData(), &before), 0);
  EXPECT_EQ(WriteIniString(path_, "user", "Top", "600"), 0);
  struct stat after {};
  ASSERT_EQ(stat(path_.toLocal8Bit().constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced by a new file
  EXPECT_EQ(Get(), kExample);
}

// The sections of two users and one more, in a file they share.
const std::string kShared =
    "[nobody]\r\nWindow=Normal\r\nLength=9\r\n\r\n[other]\r\nWindow=Maximized\r\nMark=#%\r\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// The settings writer where saving could cost a user their settings: each case says what the
// write reports, what the file holds afterwards (every other section's bytes untouched), and
// that the file keeps its owner, group and mode and no temporary file stays behind.
TEST_F(IniFileTest, FailuresOfTheSettingsWriter) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the writer as other users and gives files away: needs root";
  constexpr uid_t kRoot = 0;
  constexpr uid_t kNobody = 65534;
  constexpr uid_t kDaemon = 1;
  const qint64 sharedSize = static_cast<qint64>(kShared.size());
  const std::string tooLarge = kShared + std::string(1024 * 1024 + 1 - kShared.size(), ';');  // 1 MiB and a byte
  // The helper runs as other users, so it lies where they may reach it.
  ASSERT_EQ(chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
  const QString helper = dir_.filePath("ini_write_helper");
  ASSERT_TRUE(QFile::copy(INI_WRITE_HELPER, helper));
  ASSERT_EQ(chmod(helper.toLocal8Bit().constData(), 0755), 0);

  const struct {
    const char* what;
    mode_t folderMode;  // of a root-owned folder
    uid_t owner;        // of the file; its group has the same number
    std::optional<uid_t> writer;  // who runs the write (nothing: this process, as root)
    std::optional<qint64> room;   // how large files may grow
    const std::string& before;
    const char* section;
    const char* key;
    const char* value;
    int status;
    std::string after;
  } cases[] = {
      {"no room for a temporary file beside it", 0755, kNobody, kNobody, {}, kShared, "nobody", "Length", "12", 0,
       Replaced(kShared, "Length=9", "Length=12")},
      {"no room for a temporary file, and a full disk", 0755, kNobody, kNobody, sharedSize, kShared, "nobody", "Top",
       "600", -1, kShared},
      {"no room for a temporary file, a full disk, shorter content", 0755, kNobody, kNobody, sharedSize, kShared,
       "other", "Window", "Normal", 0, Replaced(kShared, "Window=Maximized", "Window=Normal")},
      {"a sticky shared folder, a second user", 01777, kNobody, kDaemon, {}, kShared, "daemon", "Length", "7", 0,
       kShared + "[daemon]\r\nLength=7\r\n"},
      {"a sticky shared folder, a second user, a full disk", 01777, kNobody, kDaemon, sharedSize, kShared, "daemon",
       "Length", "7", -1, kShared},
      {"another user's file, written by root", 0755, kNobody, {}, {}, kShared, "nobody", "Length", "10", 0,
       Replaced(kShared, "Length=9", "Length=10")},
      {"another user's file, written by root, a full disk", 0755, kNobody, {}, sharedSize, kShared, "root", "Top",
       "1", -1, kShared},
      {"a file larger than settings ever are", 0755, kRoot, {}, {}, tooLarge, "nobody", "Length", "10", -1, tooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = dir_.filePath("shared");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), c.folderMode), 0);
    const QString file = folder + "/Glyphmint.ini";
    const QByteArray name = file.toLocal8Bit();
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(Bytes(c.before)), static_cast<qint64>(c.before.size()));
    }
    ASSERT_EQ(chown(name.constData(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(name.constData(), 0666), 0);

    int status;
    if (c.writer) {
      QStringList args = {"--reuid=" + QString::number(*c.writer), "--regid=" + QString::number(*c.writer),
                          "--clear-groups", helper, file, c.section, c.key, c.value};
      if (c.room) args << QString::number(*c.room);
      const int exitCode = QProcess::execute("setpriv", args);
      ASSERT_TRUE(exitCode == 0 || exitCode == 1) << "the helper did not run: " << exitCode;
      status = exitCode == 0 ? 0 : -1;
    } else {
      std::optional<test::FileSizeLimit> limit;
      if (c.room) limit.emplace(static_cast<rlim_t>(*c.room));
      status = WriteIniString(file, c.section, c.key, c.value);
    }

    EXPECT_EQ(status, c.status);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    EXPECT_TRUE(after == Bytes(c.after)) << "the file holds " << after.left(300).toStdString();
    struct stat st {};
    ASSERT_EQ(stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.owner);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
              QStringList{"Glyphmint.ini"});
  }
}

TEST_F(IniFileTest, TheRenamedFileKeepsTheOldOnesGroup) {
  Put(kExample);
  const QByteArray name = path_.toLocal8Bit();
  const gid_t other = getegid() == 65534 ? 1 : 65534;
  if (chown(name.constData(), static_cast<uid_t>(-1), other) != 0) GTEST_SKIP() << "cannot give the file another group";
  EXPECT_EQ(WriteIniString(path_, "user", "Top", "700"), 0);
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "700");
  struct stat st {};
  ASSERT_EQ(stat(name.constData(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(st.st_uid, geteuid());
}

}  // namespace
}  // namespace glyphmint
