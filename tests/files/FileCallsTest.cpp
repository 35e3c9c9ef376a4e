#include "files/FileCalls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QTemporaryDir>

#include "support/FakeFiles.h"

namespace glyphmint {
namespace {

using Call = test::FakeFiles::Call;

struct stat Status(dev_t device, ino_t inode) {
  struct stat st {};
  st.st_dev = device;
  st.st_ino = inode;
  return st;
}

// Inode numbers are only unique within one file system: a file on another one (a tmpfs, a
// file system mounted over the folder) may carry the same number.
TEST(SameFile, IsTheSameDeviceAndTheSameInode) {
  const struct {
    const char* what;
    struct stat other;
    bool same;
  } cases[] = {
      {"the same device and inode", Status(8, 1234), true},
      {"the same inode on another device", Status(9, 1234), false},
      {"another inode on the same device", Status(8, 1235), false},
  };
  const struct stat file = Status(8, 1234);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameFile(file, c.other), c.same);
    EXPECT_EQ(SameFile(c.other, file), c.same);
  }
}

class FileCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  int OpenFile() const { return ::open(name.constData(), O_RDONLY | O_CLOEXEC); }

  QTemporaryDir dir;
  const QString path = dir.filePath("file");
  const QByteArray name = QFile::encodeName(path);
  test::FakeFiles calls;
};

// A signal that interrupts the open is no failure of it; any other error is given as it came.
TEST_F(FileCallsTest, OpenRetryingAsksAgainOnlyAfterAnInterruption) {
  calls.Script(Call::kOpen, {EINTR, EINTR});
  const int fd = OpenRetrying(calls, name.constData(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(calls.Count(Call::kOpen), 3);
  if (fd >= 0) ::close(fd);

  calls.Script(Call::kOpen, {EACCES});
  errno = 0;
  EXPECT_EQ(OpenRetrying(calls, name.constData(), O_RDONLY | O_CLOEXEC), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(calls.Count(Call::kOpen), 4);
}

// The lock's outcome for each way the lock call may go: had after an interruption, a file
// system's refusal passed on as it came (the callers tell ENOLCK from a lock held too long),
// and a lock that another holder keeps past the deadline.
TEST_F(FileCallsTest, LockBeforeTellsHadFromHeldFromRefused) {
  const struct {
    const char* what;
    std::deque<int> errors;
    bool heldByAnother;
    int waitMs;
    int result;
  } cases[] = {
      {"free", {}, false, 0, 0},
      {"an interrupted lock, then free", {EINTR, EINTR}, false, 1000, 0},
      {"a file system that keeps no locks", {ENOLCK}, false, 1000, ENOLCK},
      {"one that cannot lock this file", {EOPNOTSUPP}, false, 1000, EOPNOTSUPP},
      {"held past the deadline", {}, true, 0, EWOULDBLOCK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int holder = OpenFile();
    ASSERT_GE(holder, 0);
    if (c.heldByAnother) {
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    const int fd = OpenFile();
    ASSERT_GE(fd, 0);
    calls.Script(Call::kLock, c.errors);
    EXPECT_EQ(LockBefore(calls, fd, QDeadlineTimer(c.waitMs)), c.result);
    // Only a lock that was had keeps another one out.
    const bool had = c.result == 0;
    ::close(holder);
    const int other = OpenFile();
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB) != 0, had);
    ::close(other);
    ::close(fd);
  }
}

}  // namespace
}  // namespace glyphmint
