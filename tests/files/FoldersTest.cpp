#include "files/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace glyphmint {
namespace {

TEST(MakeFolders, MakesEveryMissingFolderWithTheModeAndLeavesOthersAlone) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  ASSERT_TRUE(QDir(home.path()).mkdir("shared"));
  ASSERT_TRUE(QFile::setPermissions(home.filePath("shared"),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther));
  const auto mode = [&](const char* path) {
    struct stat info {};
    EXPECT_EQ(stat(QFile::encodeName(home.filePath(path)).constData(), &info), 0) << path;
    return info.st_mode & 07777;
  };

  EXPECT_TRUE(MakeFolders(home.filePath(".config/glyphmint"), 0700));
  EXPECT_EQ(mode(".config"), 0700u);
  EXPECT_EQ(mode(".config/glyphmint"), 0700u);
  EXPECT_TRUE(MakeFolders(home.filePath("a/b/c/"), 0750));
  EXPECT_EQ(mode("a"), 0750u);
  EXPECT_EQ(mode("a/b/c"), 0750u);

  EXPECT_TRUE(MakeFolders(home.filePath("shared/glyphmint"), 0700));
  EXPECT_EQ(mode("shared"), 0705u);
  EXPECT_EQ(mode("shared/glyphmint"), 0700u);
  EXPECT_TRUE(MakeFolders(home.filePath("shared/glyphmint"), 0700));

  // A file where a folder should be.
  QFile blocker(home.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  EXPECT_FALSE(MakeFolders(home.filePath("file/glyphmint"), 0700));
  EXPECT_FALSE(MakeFolders(home.filePath("file"), 0700));
}

}  // namespace
}  // namespace glyphmint
