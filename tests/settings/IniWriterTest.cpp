// The settings writer where other users, other programs and failing devices are at work on
// the same file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings/LockedFile.h"
#include "settings/IniFile.h"
#include "settings/IniNames.h"
#include "support/Capabilities.h"
#include "support/FakeFiles.h"
#include "support/FileSizeLimit.h"

namespace glyphmint {
namespace {

using test::FakeFiles;
using Call = FakeFiles::Call;

constexpr uid_t kNobody = 65534;

// The sections of three users in a file they share.
const std::string kShared =
    "[nobody]\r\nWindow=Normal\r\nLength=9\r\n\r\n[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=8\r\n"
    "Mark=#%\r\n[other]\r\nWindow=Maximized\r\nMark=!\r\n";

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

std::optional<std::string> Contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

void Put(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(Bytes(bytes)), static_cast<qint64>(bytes.size()));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// The lines of a settings file as reads see them: without their line ends, blank ones left out.
std::vector<std::string> ReadLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

class IniWriterTest : public ::testing::Test {
 protected:
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
  }
  // The file as another user's, which a writer run by root writes in place.
  void GiveAway() const {
    if (geteuid() != 0) GTEST_SKIP() << "gives the file to another user: needs root";
    ASSERT_EQ(chown(QFile::encodeName(path_).constData(), kNobody, kNobody), 0);
  }

  QTemporaryDir dir_;
  QString path_ = dir_.filePath("Glyphmint.ini");
};

// Each case: the file before, what is done to it first, what another program does once this
// writer has read the file, the write, and the bytes that the file then holds.
TEST_F(IniWriterTest, KeepsEveryUsersSectionWhateverOthersDo) {
  const QString target = dir_.filePath("target.ini");
  const auto link = [&](uid_t owner) {
    Put(target, kShared);
    ASSERT_EQ(symlink("target.ini", QFile::encodeName(path_).constData()), 0);
    ASSERT_EQ(lchown(QFile::encodeName(path_).constData(), owner, owner), 0);
  };
  const auto giveAway = [&] { ASSERT_EQ(chown(QFile::encodeName(path_).constData(), kNobody, kNobody), 0); };
  // Another user saves their section as soon as this writer has read the file, and waits for
  // its lock; the two writes must both arrive.
  FakeFiles* files = nullptr;
  std::thread other;
  const auto otherUserSaves = [&] {
    other = std::thread([&] { EXPECT_EQ(WriteIniStrings(path_, "other", {{"Window", "Normal"}, {"Top", "5"}}, *files), 0); });
    while (files->Count(Call::kLock) < 2) std::this_thread::yield();  // it tried to lock
  };
  const std::string atLimit = kShared + std::string(kMaxIniFileBytes - kShared.size(), ';');
  const std::string nearLimit = kShared + std::string(kMaxIniFileBytes - kShared.size() - 4, ';');
  // Room for the longer content, not for the section's copy that a move in place appends.
  const std::string roomForTheContent = kShared + std::string(kMaxIniFileBytes - kShared.size() - 20, ';');
  const std::string afterBoth =
      Replaced(Replaced(kShared, "Length=8", "Length=12"), "Window=Maximized\r\nMark=!\r\n",
               "Window=Normal\r\nMark=!\r\nTop=5\r\n");

  const struct {
    const char* what;
    bool givesAway;
    std::optional<std::string> before;  // nothing: no file
    std::function<void()> prepare;
    std::function<void()> afterRead;
    QString section;
    IniPairs pairs;
    int status;
    std::optional<std::string> after;  // of path_, read through links
    std::optional<std::string> targetAfter;
  } cases[] = {
      {"another user saves meanwhile", false, kShared, {}, otherUserSaves, "user", {{"Length", "12"}}, 0, afterBoth,
       {}},
      {"another user saves meanwhile, in place", true, kShared, giveAway, otherUserSaves, "user", {{"Length", "12"}}, 0,
       afterBoth, {}},
      {"a CR at the end ends the last line", false, "[user]\r\nUpper=On\r", {}, {}, "user", {{"Length", "8"}}, 0,
       "[user]\r\nUpper=On\r\nLength=8\r\n", {}},
      {"a CR at the end ends a section line", false, "[other]\r\nX=1\r\n[user]\r", {}, {}, "user", {{"Top", "5"}}, 0,
       "[other]\r\nX=1\r\n[user]\r\nTop=5\r\n", {}},
      {"a CR at the end of another section", false, "[other]\r\nUpper=On\r", {}, {}, "user", {{"Top", "5"}}, 0,
       "[other]\r\nUpper=On\r\n[user]\r\nTop=5\r\n", {}},
      {"a file at the size limit stays as it is", false, atLimit, {}, {}, "user", {{"Length", "10"}}, -1, atLimit, {}},
      {"a write that would pass the size limit", false, nearLimit, {}, {}, "user", {{"Length", "123456"}}, -1,
       nearLimit, {}},
      {"in place, a move that would pass the size limit", true, roomForTheContent, giveAway, {}, "user",
       {{"Length", "123"}}, -1, roomForTheContent, {}},
      {"a link of another user's is not followed", true, std::nullopt, [&] { link(kNobody); }, {}, "user",
       {{"Length", "10"}}, -1, kShared, kShared},
      {"a link of the user's own is followed", false, std::nullopt, [&] { link(geteuid()); }, {}, "user",
       {{"Length", "10"}}, 0, Replaced(kShared, "Length=8", "Length=10"), Replaced(kShared, "Length=8", "Length=10")},
      {"login names of another encoding stay apart", false, "[caf\xE8]\r\nTop=1\r\n", {}, {}, NarrowText("caf\xE9"),
       {{"Top", "5"}}, 0, "[caf\xE8]\r\nTop=1\r\n[caf\xE9]\r\nTop=5\r\n", {}},
  };
  const bool root = geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.givesAway && !root) continue;  // giving a file or link to another user needs root
    QFile::remove(path_);
    QFile::remove(target);
    if (c.before) Put(path_, *c.before);
    if (c.prepare) c.prepare();
    qint16 status;
    {
      FakeFiles fake;
      files = &fake;
      fake.after = [&](Call call, int nth) {
        if (call == Call::kReadAt && nth == 1 && c.afterRead) c.afterRead();
      };
      status = WriteIniStrings(path_, c.section, c.pairs, fake);
      if (other.joinable()) other.join();
    }
    EXPECT_EQ(status, c.status);
    const std::optional<std::string> after = Contents(path_);
    EXPECT_EQ(after.value_or("(no file)").substr(0, 400), c.after.value_or("(no file)").substr(0, 400));
    EXPECT_TRUE(after == c.after);
    if (c.targetAfter) {
      EXPECT_EQ(Contents(target), c.targetAfter);
    }
    // Every user reads back what was last written for them.
    if (c.status == 0) {
      EXPECT_EQ(ReadIniString(path_, c.section, c.pairs.back().first), c.pairs.back().second);
    }
    // No new file is left behind.
    QStringList entries{"Glyphmint.ini"};
    if (QFileInfo::exists(target)) entries << "target.ini";
    EXPECT_EQ(Entries(), entries);
  }
}

// An access list in the kernel's layout (little-endian): the owner and user may read and write,
// the owning group may read, others nothing.
std::string AccessListLettingWrite(uid_t user) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // version
  const std::uint32_t none = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {{0x01, 6, none}, {0x02, 6, user}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none}};
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

std::optional<std::string> Attribute(const QString& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = getxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// The file's extended attributes survive a save by its owner, among them an access list that
// lets another user write their section.
TEST_F(IniWriterTest, TheFileKeepsItsAttributes) {
  const struct {
    const char* what;
    const char* attribute;
    std::string value;
  } cases[] = {
      {"an access list that lets another user write", "system.posix_acl_access", AccessListLettingWrite(kNobody)},
      {"an attribute of the user's", "user.origin", "portable copy"},
  };
  const std::string expected = Replaced(kShared, "Length=8", "Length=12");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path_);
    Put(path_, kShared);
    const QByteArray name = QFile::encodeName(path_);
    ASSERT_EQ(chmod(name.constData(), 0640), 0);
    if (setxattr(name.constData(), c.attribute, c.value.data(), c.value.size(), 0) != 0) {
      ASSERT_EQ(errno, ENOTSUP) << "the file system refused the attribute";
      continue;  // this file system keeps no such attributes
    }
    struct stat before {};
    ASSERT_EQ(stat(name.constData(), &before), 0);

    EXPECT_EQ(WriteIniStrings(path_, "user", {{"Length", "12"}}), 0);
    EXPECT_EQ(Contents(path_), expected);
    struct stat after {};
    ASSERT_EQ(stat(name.constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Attribute(path_, c.attribute), c.value);
    EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
  }
}

// The file's inode flags (chattr), whose bits the owner may read, stay with a save; and so does an
// attribute that the saving user cannot see (the trusted namespace, set by root): such a user's
// save writes the file in place instead of renaming a new one over it.
TEST_F(IniWriterTest, FlagsAndAttributesHiddenFromTheWriterStay) {
  if (geteuid() != 0) GTEST_SKIP() << "sets a trusted attribute and runs the writer as another user: needs root";
  // The writer runs as the file's owner, in a folder of that user's.
  ASSERT_EQ(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  const QString helper = dir_.filePath("ini_write_helper");
  ASSERT_TRUE(QFile::copy(INI_WRITE_HELPER, helper));
  const struct {
    const char* what;
    bool flag;  // else the attribute
    std::optional<uid_t> owner;  // who owns the file and the folder and saves (nothing: root)
  } cases[] = {
      {"no-dump, saved by root", true, std::nullopt},
      {"no-dump, saved by its owner", true, kNobody},
      {"a trusted attribute, saved by root", false, std::nullopt},
      {"a trusted attribute, saved by its owner, who cannot see it", false, kNobody},
  };
  const QByteArray name = QFile::encodeName(path_);
  // Setting a trusted attribute takes CAP_SYS_ADMIN, which root may lack (a container's default).
  QStringList notMade;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.flag && !test::SeesEveryAttribute()) {
      notMade << QString::fromLatin1(c.what);
      continue;
    }
    QFile::remove(path_);
    Put(path_, kShared);
    const uid_t owner = c.owner.value_or(0);
    ASSERT_EQ(chown(QFile::encodeName(dir_.path()).constData(), owner, owner), 0);
    ASSERT_EQ(chown(name.constData(), owner, owner), 0);
    if (c.flag) {
      const int fd = open(name.constData(), O_RDONLY);
      int flags = 0;
      const bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                       (flags |= FS_NODUMP_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
      close(fd);
      if (!set) {
        SUCCEED() << "this file system keeps no such flag";
        continue;
      }
    } else if (setxattr(name.constData(), "trusted.origin", "root's", 6, 0) != 0) {
      ASSERT_EQ(errno, ENOTSUP) << "the file system refused the attribute";
      continue;  // this file system keeps no such attributes
    }
    if (c.owner) {
      const QString command = QStringLiteral("setpriv --reuid=%1 --regid=%1 --clear-groups %2 %3 user Length 12")
                                  .arg(*c.owner)
                                  .arg(helper, path_);
      ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0);
    } else {
      ASSERT_EQ(WriteIniString(path_, "user", "Length", "12"), 0);
    }
    EXPECT_EQ(ReadIniString(path_, "user", "Length"), "12");
    EXPECT_EQ(ReadIniString(path_, "nobody", "Length"), "9");
    if (c.flag) {
      const int fd = open(name.constData(), O_RDONLY);
      int flags = 0;
      EXPECT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
      EXPECT_TRUE(flags & FS_NODUMP_FL);
      flags &= ~FS_NODUMP_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
      close(fd);
    } else {
      EXPECT_EQ(Attribute(path_, "trusted.origin"), "root's");
    }
    QStringList entries = Entries();
    entries.removeAll("ini_write_helper");
    EXPECT_EQ(entries, QStringList{"Glyphmint.ini"});
  }
  ASSERT_EQ(chown(QFile::encodeName(dir_.path()).constData(), 0, 0), 0);
  if (!notMade.isEmpty()) {
    GTEST_SKIP() << "without CAP_SYS_ADMIN no trusted attribute can be set, so these went untried: "
                 << notMade.join(QStringLiteral("; ")).toStdString();
  }
}

TEST_F(IniWriterTest, ALinkOfAnotherUsersReadsAsNoFile) {
  if (geteuid() != 0) GTEST_SKIP() << "gives a link to another user: needs root";
  Put(dir_.filePath("target.ini"), kShared);
  ASSERT_EQ(symlink("target.ini", QFile::encodeName(path_).constData()), 0);
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "600");
  ASSERT_EQ(lchown(QFile::encodeName(path_).constData(), kNobody, kNobody), 0);
  EXPECT_EQ(ReadIniString(path_, "user", "Top"), "");
}

// The names of the sections and keys that a text holds, as (section, key) pairs.
std::vector<std::pair<std::string, std::string>> NamesIn(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> names;
  std::string section;
  for (const std::string& line : ReadLines(text)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (line[first] == '[') {
      const std::size_t close = line.rfind(']');
      section = line.substr(first + 1, (close == std::string::npos || close < first ? line.size() : close) - first - 1);
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
      names.emplace_back(section, line.substr(first, eq - first));
    }
  }
  return names;
}

// What reads give for each of the names.
std::vector<QString> Readings(const std::string& text, const std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<QString> values;
  for (const auto& [section, key] : names) {
    values.push_back(IniValue(Bytes(text), QString::fromStdString(section).trimmed(), QString::fromStdString(key).trimmed()));
  }
  return values;
}

// Stopped between any two calls of a write in place (as a kill would stop it, the kernel
// having copied a write page by page), the file reads as the old content or the new one, and
// every other user's section keeps its bytes.
TEST_F(IniWriterTest, AWriteInPlaceStoppedAnywhereLeavesTheOldOrTheNewContent) {
  const std::string big = kShared + std::string(6000, ';') + "\r\n[last]\r\nX=1\r\n";
  const std::string twice = kShared + std::string(6000, ';') + "\r\n[user]\r\nTop=2\r\n[last]\r\nX=1\r\n";
  // About 1 MiB, the user's section across a 64 KiB boundary.
  const std::string head = "[nobody]\r\nWindow=Normal\r\n;" + std::string(65536 - 29, '-') + "\r\n";
  const std::string users = "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=8\r\nMark=#%\r\n";
  const std::string tail = "[other]\r\nWindow=Maximized\r\n;" + std::string(1000000 - 65536, '=') + "\r\nMark=!\r\n";
  const std::string huge = head + users + tail;
  const struct {
    const char* what;
    std::string before;
    IniPairs pairs;
    std::vector<std::string> othersBlocks;  // other users' sections, which keep every byte
    QString section = "user";
  } cases[] = {
      {"shorter content", kShared, {{"Mark", ""}, {"Left", "9"}}, {}},
      {"longer content", kShared, {{"Mark", "#%&-=_!~"}, {"Upper", "On"}}, {}},
      {"content of the same size", kShared, {{"Top", "700"}}, {}},
      {"a new section, the old file without a line end", "[other]\r\nX=1", {{"Top", "5"}}, {}},
      {"a new key, the old file ending in a CR", "[user]\r\nUpper=On\r", {{"Top", "5"}}, {}},
      {"a file of several pages, longer", big, {{"Window", "Maximized"}}, {"[last]\r\nX=1\r\n"}},
      {"a file of several pages, shorter", big, {{"Window", "Min"}}, {"[last]\r\nX=1\r\n"}},
      {"a file of several pages, its section twice", twice, {{"Window", "Maximized"}}, {"[last]\r\nX=1\r\n"}},
      {"1 MiB, longer across a 64 KiB boundary", huge, {{"Length", "12"}, {"Mark", "!#%&"}}, {head, tail}},
      {"1 MiB, shorter across a 64 KiB boundary", huge, {{"Top", "6"}, {"Length", ""}}, {head, tail}},
      {"1 MiB, the same size across a 64 KiB boundary", huge, {{"Top", "700"}, {"Length", "9"}}, {head, tail}},
      {"1 MiB, a new section at the end", huge, {{"Top", "5"}, {"Mark", "!"}}, {head, users, tail}, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(path_, c.before);
    GiveAway();
    if (IsSkipped()) return;
    std::vector<std::string> states;
    qint16 status;
    {
      FakeFiles fake;
      fake.byPages = true;
      fake.after = [&](Call call, int) {
        if (call == Call::kWriteAt || call == Call::kTruncate) states.push_back(Contents(path_).value_or(""));
      };
      status = WriteIniStrings(path_, c.section, c.pairs, fake);
    }
    ASSERT_EQ(status, 0);
    const std::string written = Contents(path_).value_or("");
    std::vector<std::pair<std::string, std::string>> names = NamesIn(c.before);
    for (const auto& name : NamesIn(written)) names.push_back(name);
    const std::vector<QString> oldReadings = Readings(c.before, names);
    const std::vector<QString> newReadings = Readings(written, names);
    ASSERT_NE(newReadings, oldReadings);
    EXPECT_FALSE(states.empty());
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::vector<QString> readings = Readings(states[i], names);
      EXPECT_TRUE(readings == oldReadings || readings == newReadings)
          << "after call " << i << ":\n" << states[i].substr(0, 300);
      for (const std::string& block : c.othersBlocks) {
        EXPECT_NE(states[i].find(block), std::string::npos) << "after call " << i;
      }
    }
    for (const auto& [key, value] : c.pairs) EXPECT_EQ(ReadIniString(path_, c.section, key), value);
  }
}

// A call that fails anywhere in a save leaves the old file byte for byte, and no temporary
// file. Writes go by at most 8 bytes, so that a later one fails after earlier ones changed the
// file.
TEST_F(IniWriterTest, AFailedCallLeavesTheOldFile) {
  const struct {
    const char* what;
    bool inPlace;
    Call call;
    int nth;
    int error;
    IniPairs pairs;
  } cases[] = {
      {"the new file's write (a full disk)", false, Call::kWriteAt, 3, ENOSPC, {{"Length", "12"}}},
      {"the new file's sync", false, Call::kSync, 1, EIO, {{"Length", "12"}}},
      {"the new file's close", false, Call::kClose, 1, EIO, {{"Length", "12"}}},
      {"the rename", false, Call::kRename, 1, EIO, {{"Length", "12"}}},
      {"in place, the room for longer content", true, Call::kWriteAt, 1, ENOSPC, {{"Mark", "#%&-=_!~"}}},
      {"in place, the room for longer content, partway", true, Call::kWriteAt, 2, ENOSPC,
       {{"Mark", "#%&-=_!~"}, {"Upper", "On"}}},
      {"in place, the longer content", true, Call::kWriteAt, 4, EIO, {{"Mark", "#%&-=_!~"}}},
      {"in place, shorter content", true, Call::kWriteAt, 3, EIO, {{"Mark", ""}, {"Left", "9"}}},
      {"in place, the sync", true, Call::kSync, 1, EIO, {{"Mark", ""}, {"Left", "9"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.inPlace && !test::SeesEveryAttribute()) continue;  // a save in place: the rename's rows do not apply
    Put(path_, kShared);
    if (c.inPlace) GiveAway();
    if (IsSkipped()) return;
    qint16 status;
    {
      FakeFiles fake;
      fake.longestWrite = 8;
      fake.Fail(c.call, c.nth, c.error);
      status = WriteIniStrings(path_, "user", c.pairs, fake);
      EXPECT_GE(fake.Count(c.call), c.nth) << "the failing call never came";
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(Contents(path_), kShared);
    EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
  }
}

// Sets the file's times an hour back.
void AgeFile(const QString& path) {
  const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimes(QFile::encodeName(path).constData(), hourAgo), 0);
}

// A save killed at any of its steps leaves the old file or the new one. A killed save's new
// file that had its name already stays; the same user's next save removes it.
TEST_F(IniWriterTest, AKilledSaveLeavesNoFileBehindForLong) {
  if (!test::SeesEveryAttribute()) GTEST_SKIP() << test::kNoRename;
  const struct {
    const char* what;
    bool named;  // the folder gives no unnamed files: the new one has a name from the start
    Call call;
    int nth;
    bool done;  // the new content is in place
    bool leftover;
  } cases[] = {
      {"during the new file's write", false, Call::kWriteAt, 2, false, false},
      {"after its sync", false, Call::kSync, 1, false, false},
      {"after it was named, before the rename", false, Call::kClose, 1, false, true},
      {"after the rename", false, Call::kRename, 1, true, false},
      {"during the named new file's write", true, Call::kWriteAt, 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path_);
    Put(path_, kShared);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FakeFiles files;
      files.longestWrite = 8;
      if (c.named) files.Fail(Call::kOpen, 2, EOPNOTSUPP);  // the first open is the old file's
      files.after = [&](Call call, int nth) {
        if (call == c.call && nth == c.nth) _exit(0);
      };
      WriteIniString(path_, "user", "Length", "12", files);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save ended before the call";
    EXPECT_EQ(Contents(path_), c.done ? Replaced(kShared, "Length=8", "Length=12") : kShared);
    EXPECT_EQ(Entries().size(), c.leftover ? 2 : 1) << Entries().join(' ').toStdString();

    // A leftover may be a save at work this moment; once it is old, the next save removes it.
    ASSERT_EQ(WriteIniString(path_, "user", "Length", "13"), 0);
    EXPECT_EQ(Entries().size(), c.leftover ? 2 : 1) << Entries().join(' ').toStdString();
    for (const QString& entry : Entries()) AgeFile(dir_.filePath(entry));
    ASSERT_EQ(WriteIniString(path_, "user", "Length", "14"), 0);
    EXPECT_EQ(Contents(path_), Replaced(kShared, "Length=8", "Length=14"));
    EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
  }
}

// Only the same user's old leftovers of a killed save go; files that merely look like one stay.
TEST_F(IniWriterTest, ASaveRemovesOnlyItsUsersOldLeftovers) {
  if (!test::SeesEveryAttribute()) GTEST_SKIP() << test::kNoRename;
  Put(path_, kShared);
  const QStringList kept = {"Glyphmint.ini.backup", "Glyphmint.ini.new-abcdefg", "Glyphmint.ini.new-abcdefghi",
                            "Other.ini.new-abcdefgh"};
  for (const QString& name : kept) {
    Put(dir_.filePath(name), "a file of the user's\r\n");
    AgeFile(dir_.filePath(name));
  }
  ASSERT_TRUE(QDir(dir_.path()).mkdir("Glyphmint.ini.new-folder00"));
  // A link is no file: it stays, and so does what it leads to.
  ASSERT_EQ(symlink("Glyphmint.ini.backup", QFile::encodeName(dir_.filePath("Glyphmint.ini.new-alink000")).constData()), 0);
  const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(lutimes(QFile::encodeName(dir_.filePath("Glyphmint.ini.new-alink000")).constData(), hourAgo), 0);
  Put(dir_.filePath("Glyphmint.ini.new-atwork00"), "a save at work\r\n");
  Put(dir_.filePath("Glyphmint.ini.new-leftover"), "[user]\r\nLength=8\r\n");
  AgeFile(dir_.filePath("Glyphmint.ini.new-leftover"));
  QStringList expected = kept + QStringList{"Glyphmint.ini", "Glyphmint.ini.new-atwork00", "Glyphmint.ini.new-folder00",
                                            "Glyphmint.ini.new-alink000"};
  if (geteuid() == 0) {
    Put(dir_.filePath("Glyphmint.ini.new-nobodys0"), "[nobody]\r\n");
    AgeFile(dir_.filePath("Glyphmint.ini.new-nobodys0"));
    ASSERT_EQ(chown(QFile::encodeName(dir_.filePath("Glyphmint.ini.new-nobodys0")).constData(), kNobody, kNobody), 0);
    expected << "Glyphmint.ini.new-nobodys0";
  }
  ASSERT_EQ(WriteIniString(path_, "user", "Length", "12"), 0);
  expected.sort();
  QStringList entries = Entries();
  entries.sort();
  EXPECT_EQ(entries, expected);
}

// Where the file system has no unnamed files (O_TMPFILE), the new file has a name from the start.
TEST_F(IniWriterTest, WithoutUnnamedFilesANamedOneTakesTheOldOnesPlace) {
  if (!test::SeesEveryAttribute()) GTEST_SKIP() << test::kNoRename;
  Put(path_, kShared);
  // A second name for the old file: a write in place would change what it shows.
  const QString oldLink = dir_.filePath("old.ini");
  ASSERT_EQ(link(QFile::encodeName(path_).constData(), QFile::encodeName(oldLink).constData()), 0);
  {
    FakeFiles files;
    files.Fail(Call::kOpen, 2, EOPNOTSUPP);  // the first open is the old file's
    EXPECT_EQ(WriteIniString(path_, "user", "Length", "12", files), 0);
    EXPECT_EQ(files.Count(Call::kOpen), 3);
  }
  EXPECT_EQ(Contents(path_), Replaced(kShared, "Length=8", "Length=12"));
  EXPECT_EQ(Contents(oldLink), kShared);
  EXPECT_EQ(Entries(), (QStringList{"Glyphmint.ini", "old.ini"}));
}

TEST_F(IniWriterTest, AMissingFileThatCouldNotBeWrittenStaysMissing) {
  {
    const test::FileSizeLimit limit(0);
    EXPECT_EQ(WriteIniString(path_, "user", "Top", "1"), -1);
  }
  EXPECT_TRUE(Entries().isEmpty());
}

// Where the file system keeps no locks, only a rename is safe from another writer at work at
// the same moment: the owner's save renames, and a save that would write in place leaves the
// file as it is. Any other failure of the lock is a failed save.
TEST_F(IniWriterTest, WithoutLocksOnlyARenameWrites) {
  const struct {
    const char* what;
    int lockError;  // 0: the lock is had
    bool givesAway;
    bool noNewFile;  // the folder refuses the new file (both ways of making one)
    int status;
  } cases[] = {
      {"no lock service, the owner's file", ENOLCK, false, false, 0},
      {"no locks at all, the owner's file", EOPNOTSUPP, false, false, 0},
      {"no lock service, no new file can be made", ENOLCK, false, true, -1},
      {"locked, no new file can be made: in place", 0, false, true, 0},
      {"no lock service, another user's file", ENOLCK, true, false, -1},
      {"locked, another user's file: in place", 0, true, false, 0},
      {"a device error", EIO, false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.givesAway && geteuid() != 0) continue;  // giving the file to another user needs root
    Put(path_, kShared);
    if (c.givesAway) GiveAway();
    FakeFiles files;
    if (c.lockError != 0) files.Script(Call::kLock, std::deque<int>(1000, c.lockError));
    if (c.noNewFile) files.Script(Call::kOpen, {0, EACCES, EACCES});
    EXPECT_EQ(WriteIniString(path_, "user", "Length", "12", files), c.status);
    EXPECT_EQ(Contents(path_), c.status == 0 ? Replaced(kShared, "Length=8", "Length=12") : kShared);
    EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
  }
}

// Writers at once on a file system without locks, each saving its own section again and
// again: every section ends whole, as its owner last wrote it or as a moment before, and a
// bystander's keeps every byte. Where the writers do not own the file, none of them writes.
TEST_F(IniWriterTest, WritersAtOnceWithoutLocksDamageNoSection) {
  constexpr int kWriters = 8;
  constexpr int kSaves = 15;
  const std::string bystander = "[bystander]\r\nWindow=Maximized\r\nLength=9\r\nMark=!~\r\n";
  // Save n of writer w: three keys that say n, each line as long as any other save's.
  const auto section = [](int w, int n) {
    const std::string number = std::to_string(100 + n);
    return "[u" + std::to_string(w) + "]\r\nWindow=Normal\r\nTop=" + number + "\r\nLength=" + number +
           "\r\nMark=" + std::string(static_cast<std::size_t>(n % 5), '#') + "\r\n";
  };
  std::string before;
  for (int w = 0; w < kWriters / 2; ++w) before += section(w, 0);
  before += bystander;
  for (int w = kWriters / 2; w < kWriters; ++w) before += section(w, 0);

  for (const bool givesAway : {false, true}) {
    SCOPED_TRACE(givesAway ? "another user's file" : "the writers' own file");
    if (givesAway && geteuid() != 0) continue;  // giving the file to another user needs root
    Put(path_, before);
    if (givesAway) GiveAway();
    std::vector<std::thread> writers;
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        FakeFiles files;
        files.Script(Call::kLock, std::deque<int>(1000, ENOLCK));
        for (int n = 1; n <= kSaves; ++n) {
          const std::string number = std::to_string(100 + n);
          const IniPairs pairs = {{"Window", "Normal"}, {"Top", QString::fromStdString(number)},
                                  {"Length", QString::fromStdString(number)},
                                  {"Mark", QString(n % 5, QChar(u'#'))}};
          if (WriteIniStrings(path_, "u" + QString::number(w), pairs, files) != 0) ++failures[static_cast<std::size_t>(w)];
        }
      });
    }
    for (std::thread& t : writers) t.join();
    const std::string after = Contents(path_).value_or("");
    if (givesAway) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(failures, std::vector<int>(kWriters, kSaves));
      continue;
    }
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    EXPECT_NE(after.find(bystander), std::string::npos) << after;
    for (int w = 0; w < kWriters; ++w) {
      bool whole = false;
      for (int n = 0; n <= kSaves && !whole; ++n) whole = after.find(section(w, n)) != std::string::npos;
      EXPECT_TRUE(whole) << "writer " << w << ":\n" << after;
    }
    EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
  }
}

// A lease on the file refuses the first open while its holder gives it up; the reader and the
// writer ask again within their wait.
TEST_F(IniWriterTest, AnOpenRefusedForALeaseIsTriedAgain) {
  Put(path_, kShared);
  FakeFiles files;
  files.Fail(Call::kOpen, 1, EWOULDBLOCK);
  EXPECT_EQ(ReadIniString(path_, "user", "Top", files), "600");
  EXPECT_EQ(files.Count(Call::kOpen), 2);
  files.Fail(Call::kOpen, 3, EWOULDBLOCK);
  EXPECT_EQ(WriteIniString(path_, "user", "Length", "12", files), 0);
  EXPECT_GE(files.Count(Call::kOpen), 4) << "the refused open, then the file's";
  EXPECT_EQ(Contents(path_), Replaced(kShared, "Length=8", "Length=12"));
  EXPECT_EQ(Entries(), QStringList{"Glyphmint.ini"});
}

TEST_F(IniWriterTest, TheLockIsWaitedForALittleOnly) {
  Put(path_, kShared);
  const int holder = open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(LockedFile::Open(path_, RealFileCalls(), 50), nullptr);
  ASSERT_EQ(flock(holder, LOCK_UN), 0);
  const std::unique_ptr<LockedFile> file = LockedFile::Open(path_, RealFileCalls(), 50);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Bytes(), Bytes(kShared));
  close(holder);
}

// Another program of the user swaps a pipe in for the file just before it is opened: neither
// the read nor the write waits for the pipe, and the pipe is left in place.
TEST_F(IniWriterTest, APipeSwappedInBeforeTheOpenHoldsNothingUp) {
  class SwappingFiles : public FakeFiles {
   public:
    explicit SwappingFiles(QString path) : path_(std::move(path)) {}
    int Open(const char* name, int flags, mode_t mode) override {
      if (QFile::decodeName(name) == path_ && !(flags & O_CREAT)) {
        const QByteArray pipe = QFile::encodeName(path_ + ".pipe");
        if (mkfifo(pipe.constData(), 0600) != 0 || rename(pipe.constData(), name) != 0) return -1;
      }
      return FakeFiles::Open(name, flags, mode);
    }

   private:
    QString path_;
  };
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    Put(path_, kShared);
    {
      SwappingFiles swapping(path_);
      if (write) {
        EXPECT_EQ(WriteIniString(path_, "user", "Top", "1", swapping), -1);
      } else {
        EXPECT_EQ(ReadIniString(path_, "user", "Top", swapping), "");
      }
    }
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(path_).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    QFile::remove(path_);
  }
}


// A call that fails at any step of a section's move to the end of a file of several pages (a
// failing device) leaves every other user's section reading as before, not one key more or
// less, and the user's section as before or as written.
TEST_F(IniWriterTest, ACallFailingDuringASectionsMoveKeepsEveryOtherSection) {
  // The section before the user's lacks keys that the user's has.
  const std::string before = "[nobody]\r\nWindow=Normal\r\n;" + std::string(8000, '-') +
                             "\r\n[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=8\r\nMark=#%\r\n"
                             "[other]\r\nWindow=Maximized\r\n;" + std::string(8000, '=') + "\r\nMark=!\r\n";
  const IniPairs pairs = {{"Length", "12"}};
  std::vector<std::pair<std::string, std::string>> names;
  for (const char* section : {"nobody", "user", "other"}) {
    for (const char* key : {"Window", "Top", "Left", "Length", "Mark"}) names.emplace_back(section, key);
  }
  const std::vector<QString> oldReadings = Readings(before, names);
  std::vector<QString> newReadings;
  int counts[2] = {};
  {
    Put(path_, before);
    GiveAway();
    if (IsSkipped()) return;
    FakeFiles fake;
    ASSERT_EQ(WriteIniStrings(path_, "user", pairs, fake), 0);
    newReadings = Readings(Contents(path_).value_or(""), names);
    counts[0] = fake.Count(Call::kWriteAt);
    counts[1] = fake.Count(Call::kSync);
  }
  ASSERT_GE(counts[0], 3) << "no move: the section was written in one write";
  const Call calls[] = {Call::kWriteAt, Call::kSync};
  for (int kind = 0; kind < 2; ++kind) {
    for (int nth = 1; nth <= counts[kind]; ++nth) {
      SCOPED_TRACE(testing::Message() << (kind == 0 ? "write " : "sync ") << nth);
      Put(path_, before);
      GiveAway();
      FakeFiles fake;
      fake.Fail(calls[kind], nth, EIO);
      WriteIniStrings(path_, "user", pairs, fake);
      const std::string after = Contents(path_).value_or("");
      const std::vector<QString> readings = Readings(after, names);
      EXPECT_TRUE(readings == oldReadings || readings == newReadings) << after.substr(8000, 400);
    }
  }
}

// A section that moves to the end of a file of several pages must be the one that reads find
// there once its old place has lost its name: later copies of exactly its name, which no read
// finds, lose theirs too. Where a section of the name in other letter cases would win then, the
// file is left as it is and the save fails. Every other section reads as before.
TEST_F(IniWriterTest, AMovedSectionIsTheOneThatReadsFind) {
  const std::string pages = ";" + std::string(8000, '-') + "\r\n";
  const struct {
    const char* what;
    std::string before;
    int status;
    const char* readAfter;  // the user's Top, as read after the save
  } cases[] = {
      {"the name once", "[user]\r\nTop=1\r\n" + pages + "[other]\r\nTop=2\r\n", 0, "5"},
      {"the name twice", "[user]\r\nTop=1\r\n" + pages + "[user]\r\nTop=2\r\n", 0, "5"},
      {"a copy left by a save killed after naming it", "[user]\r\nTop=1\r\n" + pages + "[other]\r\nTop=3\r\n[user]\r\nTop=2\r\n", 0, "5"},
      {"another letter case between", "[user]\r\nTop=1\r\n" + pages + "[USER]\r\nTop=2\r\n[user]\r\nTop=3\r\n", 0, "5"},
      {"two letter cases, neither the user's own", "[USER]\r\nTop=1\r\n" + pages + "[User]\r\nTop=2\r\n", -1, "1"},
      {"the user's own after another letter case", "[USER]\r\nTop=1\r\n" + pages + "[user]\r\nTop=2\r\n" + pages,
       0, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(path_, c.before);
    GiveAway();
    if (IsSkipped()) return;
    EXPECT_EQ(WriteIniStrings(path_, "user", {{"Top", "5"}, {"Left", "12345"}}), c.status);
    EXPECT_EQ(ReadIniString(path_, "user", "Top"), c.readAfter);
    if (c.status != 0) {
      EXPECT_TRUE(Contents(path_) == c.before);
    }
    const std::string after = Contents(path_).value_or("");
    for (const std::string other : {"other", "USER", "User"}) {
      if (c.before.find("[" + other + "]") == std::string::npos) continue;
      EXPECT_EQ(IniValue(Bytes(after), QString::fromStdString(other), "Top"),
                IniValue(Bytes(c.before), QString::fromStdString(other), "Top"))
          << other;
    }
  }
}

// A power cut keeps what a sync put on the disk, and of the writes and cuts since then any few,
// page by page, in no order (write-back takes a file's pages as it likes, a cut's new size is
// kept apart from the data). Whatever it keeps of a save in place, every section reads as
// before, the user's as before or as written.
TEST_F(IniWriterTest, APowerCutDuringAWriteInPlaceLeavesTheOldOrTheNewContent) {
  const std::string pages = ";" + std::string(8000, '-') + "\r\n";
  const struct {
    const char* what;
    std::string before;
    IniPairs pairs;
    bool fromTheFirstSync;  // the section's copy is appended first: its pages are new to the file
  } cases[] = {
      {"shorter content, cut back", kShared + "[last]\r\nX=1\r\nY=2\r\n", {{"Mark", ""}, {"Left", "9"}}, false},
      {"longer content", kShared + "[last]\r\nX=1\r\nY=2\r\n", {{"Mark", "#%&-=_!~"}}, false},
      {"a section moved to the end",
       "[nobody]\r\nWindow=Normal\r\n" + pages + "[user]\r\nWindow=Normal\r\nTop=600\r\nLeft=900\r\nLength=8\r\nMark=#%\r\n" +
           "[other]\r\nWindow=Maximized\r\n" + pages + "[user]\r\nTop=1\r\n",
       {{"Length", "12"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(path_, c.before);
    GiveAway();
    if (IsSkipped()) return;
    // The file after each call that changed it or synced it.
    std::vector<std::pair<Call, std::string>> states = {{Call::kSync, c.before}};
    {
      FakeFiles fake;
      fake.byPages = true;
      fake.after = [&](Call call, int) {
        if (call == Call::kWriteAt || call == Call::kSync || call == Call::kTruncate) {
          states.emplace_back(call, Contents(path_).value_or(""));
        }
      };
      ASSERT_EQ(WriteIniStrings(path_, "user", c.pairs, fake), 0);
    }
    std::vector<std::pair<std::string, std::string>> names;
    for (const char* section : {"nobody", "user", "other", "last"}) {
      for (const char* key : {"Window", "Top", "Left", "Length", "Mark", "X", "Y"}) names.emplace_back(section, key);
    }
    const std::vector<QString> oldReadings = Readings(c.before, names);
    const std::vector<QString> newReadings = Readings(Contents(path_).value_or(""), names);
    ASSERT_NE(oldReadings, newReadings);
    std::size_t synced = 0;
    if (c.fromTheFirstSync) {
      do ++synced;
      while (synced < states.size() && states[synced].first != Call::kSync);
    }
    // The changes between two syncs: where each write changed bytes and to what, or the size
    // that a cut gave.
    struct Change {
      std::size_t at = 0;
      std::string bytes;
      std::optional<std::size_t> cutTo;
    };
    int windows = 0;
    for (std::size_t next = synced + 1; next < states.size(); synced = next++) {
      std::vector<Change> changes;
      for (; next < states.size() && states[next].first != Call::kSync; ++next) {
        const std::string& was = states[next - 1].second;
        const std::string& now = states[next].second;
        if (states[next].first == Call::kTruncate) {
          changes.push_back({0, {}, now.size()});
          continue;
        }
        std::size_t from = 0;
        while (from < now.size() && from < was.size() && now[from] == was[from]) ++from;
        std::size_t to = now.size();
        while (to > from && to <= was.size() && now[to - 1] == was[to - 1]) --to;
        if (from < to) changes.push_back({from, now.substr(from, to - from), {}});
      }
      ASSERT_LE(changes.size(), 12u);
      for (unsigned kept = 0; kept < (1u << changes.size()); ++kept) {
        std::string disk = states[synced].second;
        for (std::size_t i = 0; i < changes.size(); ++i) {
          if (!(kept & (1u << i))) continue;
          if (changes[i].cutTo) {
            disk.resize(*changes[i].cutTo);
          } else {
            if (disk.size() < changes[i].at + changes[i].bytes.size()) disk.resize(changes[i].at + changes[i].bytes.size());
            disk.replace(changes[i].at, changes[i].bytes.size(), changes[i].bytes);
          }
        }
        const std::vector<QString> readings = Readings(disk, names);
        EXPECT_TRUE(readings == oldReadings || readings == newReadings)
            << "after sync " << windows << ", changes kept " << kept;
      }
      ++windows;
    }
    EXPECT_GT(windows, 0);
  }
}

}  // namespace
}  // namespace glyphmint
