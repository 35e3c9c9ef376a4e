#include "app/PrivateFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/ScopedEnv.h"

namespace glyphmint {
namespace {

using test::ScopedEnv;

// A cache folder that does not exist yet, nor the folders above it, is made whole: the
// runtime folder lies in it, not in the home folder's .cache.
TEST(PrivateFolderInCache, MakesEveryMissingLevelOfTheCacheFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cache = dir.filePath("a/b/cache");
  const ScopedEnv home("HOME", QFile::encodeName(dir.filePath("home")));
  const ScopedEnv cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));

  const PrivateFolder folder = PrivateFolder::InCache(true);
  ASSERT_TRUE(folder.IsValid());
  EXPECT_TRUE(folder.Path().startsWith(cache + u'/')) << folder.Path().toStdString();
  for (const QString& made : {dir.filePath("a"), dir.filePath("a/b"), cache, folder.Path()}) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0) << made.toStdString();
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made.toStdString();
  }
}

}  // namespace
}  // namespace glyphmint
