#include "passwordfile/PasswordFileIo.h"
#include "passwordfile/OwnLine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <deque>
#include <optional>
#include <vector>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "support/FakeFiles.h"
#include "support/FileSizeLimit.h"

namespace glyphmint {
namespace {

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A line long enough that two writers would tear it if it went out in pieces.
QByteArray NumberedLine(char tag, int number) {
  return QByteArray(300, tag) + '\t' + QByteArray::number(number) + "\r\n";
}

TEST(PosixPasswordFile, TwoProcessesAppendingAtOnceKeepEveryLineWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("shared.txt");
  constexpr int kLines = 1000;

  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      // Opens, writes and closes for every line, as a save does.
      PosixPasswordFile file;
      for (int i = 0; i < kLines; ++i)
        if (file.Open(path) != 0 || file.Write(NumberedLine(w == 0 ? 'A' : 'B', i)) != 0 ||
            file.Close() != 0)
          ::_exit(1);
      ::_exit(0);
    }
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  QList<QByteArray> lines = Contents(path).split('\n');
  ASSERT_EQ(lines.size(), 2 * kLines + 1);
  EXPECT_TRUE(lines.takeLast().isEmpty());
  int next[2] = {0, 0};  // each writer's lines come in its own order
  for (const QByteArray& line : lines) {
    const int w = line.startsWith('A') ? 0 : 1;
    ASSERT_EQ(line + '\n', NumberedLine(w == 0 ? 'A' : 'B', next[w]))
        << "torn line: " << line.left(40).constData();
    ++next[w];
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

TEST(PosixPasswordFile, AWriteThatFailsPartwayLeavesNoPartialLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pw.txt");
  const QByteArray old = "old line\r\n";
  const QByteArray line = "Ab3$xyZ9\t3/5/24\t7:08:09 AM\r\n";
  PosixPasswordFile file;
  ASSERT_EQ(file.Open(path), 0);
  ASSERT_EQ(file.Write(old), 0);
  {
    const test::FileSizeLimit limit(static_cast<rlim_t>(old.size() + 5));
    EXPECT_EQ(file.Write(line), ENOSPC);
    EXPECT_EQ(Contents(path), old);
  }
  // Once there is room again, the line follows the old content directly.
  ASSERT_EQ(file.Write(line), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(Contents(path), old + line);
}

TEST(CutOffOwnBytes, CutsOnlyWhileOurBytesAreTheFilesLast) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray name = QFile::encodeName(dir.filePath("pw.txt"));
  const QByteArray old = "old line\r\n";
  const QByteArray ours = "Ab3$x";  // the part of a line that a short write got out
  const QByteArray theirs = "another program's line\r\n";
  const struct {
    const char* what;
    bool theyAppendAfterUs;
    bool cut;
    QByteArray after;
  } cases[] = {
      {"ours are the last bytes", false, true, old},
      {"another line follows ours", true, false, old + ours + theirs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, old.constData(), old.size()), old.size());
    ASSERT_EQ(::write(fd, ours.constData(), ours.size()), ours.size());
    if (c.theyAppendAfterUs) {
      const int other = ::open(name.constData(), O_WRONLY | O_APPEND);
      ASSERT_EQ(::write(other, theirs.constData(), theirs.size()), theirs.size());
      ::close(other);
    }
    EXPECT_EQ(CutOffOwnBytes(RealFileCalls(), fd, fd, old.size(), ours), c.cut);
    ::close(fd);
    EXPECT_EQ(Contents(QFile::decodeName(name)), c.after);
  }
}

// A child process that takes the file's lock, tells the parent, and keeps it for holdMs; then
// appends its line (when there is one) and lets the lock go.
pid_t HoldLock(const QByteArray& name, int holdMs, const QByteArray& line) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::usleep(static_cast<useconds_t>(holdMs) * 1000);
    if (!line.isEmpty() && ::write(fd, line.constData(), line.size()) != line.size()) ::_exit(1);
    ::_exit(0);
  }
  char c;
  if (pid < 0 || ::read(ready[0], &c, 1) != 1) return -1;
  ::close(ready[0]);
  ::close(ready[1]);
  return pid;
}

TEST(PosixPasswordFile, TheWriteWaitsForAnotherInstanceButNotForEver) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pw.txt");
  const QByteArray theirs = "their line\r\n";
  const QByteArray ours = "our line\r\n";
  const struct {
    const char* what;
    int holdMs;
    QByteArray after;
    std::optional<int> waitMs = 1000;  // nothing: the program's own wait
  } cases[] = {
      // Another instance in the middle of its write and cut: ours goes after its line.
      {"a lock kept for a moment", 300, theirs + ours},
      {"a lock kept for a moment, with the program's own wait", 300, theirs + ours, std::nullopt},
      // A program that keeps the lock: the write goes ahead once the wait is over.
      {"a lock kept for good", 5000, ours},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    PosixPasswordFile file = c.waitMs ? PosixPasswordFile(*c.waitMs) : PosixPasswordFile();
    ASSERT_EQ(file.Open(path), 0);
    const pid_t holder = HoldLock(QFile::encodeName(path), c.holdMs, theirs);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(file.Write(ours), 0);
    EXPECT_EQ(Contents(path), c.after);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(file.Close(), 0);
  }
}

TEST(PosixPasswordFile, AFifoNeverKeepsTheSaveWaiting) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  const QByteArray line = "Ab3$xyZ9\t3/5/24\t7:08:09 AM\r\n";
  PosixPasswordFile file(200);

  // No reader: the open fails at once instead of waiting for one.
  EXPECT_EQ(file.Open(QFile::decodeName(fifo)), ENXIO);

  // A reader that reads gets the line.
  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(file.Open(QFile::decodeName(fifo)), 0);
  EXPECT_EQ(file.Write(line), 0);
  QByteArray got(100, '\0');
  ASSERT_EQ(::read(reader, got.data(), got.size()), line.size());
  EXPECT_EQ(got.left(line.size()), line);

  // A reader that reads nothing more: once the pipe is full, the write gives up.
  const int filler = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const QByteArray block(4096, 'x');
  while (::write(filler, block.constData(), block.size()) > 0) {
  }
  EXPECT_EQ(file.Write(line), EAGAIN);
  ::close(filler);

  // The reader has gone: EPIPE, and the program lives on (no SIGPIPE).
  ::close(reader);
  EXPECT_EQ(file.Write(line), EPIPE);
  EXPECT_EQ(file.Close(), 0);
}

TEST(PosixPasswordFile, AFileThatTheOpenCreatedAndNothingWasWrittenToGoesAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pw.txt");
  enum class End { kClose, kAbandon };
  const struct {
    const char* what;
    bool existedBefore;
    bool write;
    bool replacedMeanwhile;  // another file took the name while it was open
    End end;
    bool remains;
  } cases[] = {
      {"new, nothing written, closed", false, false, false, End::kClose, false},
      {"new, nothing written, let go", false, false, false, End::kAbandon, false},
      {"new, a line written", false, true, false, End::kClose, true},
      {"new, a line written, let go", false, true, false, End::kAbandon, true},
      {"an empty file that was there before", true, false, false, End::kClose, true},
      {"the name now leads to another file", false, false, true, End::kClose, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    if (c.existedBefore) QFile(path).open(QIODevice::WriteOnly);
    PosixPasswordFile file;
    ASSERT_EQ(file.Open(path), 0);
    if (c.write) {
      ASSERT_EQ(file.Write("line\r\n"), 0);
    }
    if (c.replacedMeanwhile) {
      ASSERT_TRUE(QFile::remove(path));
      QFile(path).open(QIODevice::WriteOnly);
    }
    if (c.end == End::kClose)
      EXPECT_EQ(file.Close(), 0);
    else
      file.Abandon();
    EXPECT_EQ(QFile::exists(path), c.remains);
  }
}

const QByteArray kOld = "old line\r\n";
const QByteArray kLine = "Ab3$xyZ9\t2024/03/05\t7:08:09\r\n";
const QByteArray kTheirs = "another program's line\r\n";
const QByteArray kFresh = "a new file's line\r\n";
// Another program's contents written over the same file, as `>` in a shell does.
const QByteArray kRewritten = "another program rewrote the whole file\r\n";
// What the disk leaves where it lost the line: zeros, which are no line of ours to write over
// or to cut, since another program may have written them as well.
const QByteArray kLost(kLine.size(), '\0');
// The same size as the old line and ours together, so only the bytes tell the files apart.
const QByteArray kSameSize = QByteArray(kOld.size() + kLine.size() - 2, 'z') + "\r\n";

// What another program does to the file while the user is asked after a failed sync or close.
enum class Meanwhile {
  kNothing,
  kTheyAppend,
  kNameLeadsToANewFile,  // the file is moved to `moved`, and a new one takes its name
  kFileRemoved,
  kRewrittenInPlace,
  kRewrittenToTheSameSize,
};

void Do(Meanwhile meanwhile, const QString& path, const QString& moved) {
  QFile f(path);
  switch (meanwhile) {
    case Meanwhile::kNothing:
      return;
    case Meanwhile::kTheyAppend:
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write(kTheirs);
      return;
    case Meanwhile::kNameLeadsToANewFile:
      ASSERT_TRUE(QFile::rename(path, moved));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(kFresh);
      return;
    case Meanwhile::kFileRemoved:
      ASSERT_TRUE(QFile::remove(path));
      return;
    case Meanwhile::kRewrittenInPlace:
    case Meanwhile::kRewrittenToTheSameSize:
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(meanwhile == Meanwhile::kRewrittenInPlace ? kRewritten : kSameSize);
      return;
  }
}

// The old line, synced, in a file on a disk that loses unsynced data where a sync or close
// fails as the scripts say, and a password file writing to it.
class LossySave {
 public:
  LossySave(const QString& path, std::deque<int> syncErrors, std::deque<int> closeErrors = {}) {
    ready = disk.LoseUnsyncedOf(path, kOld);
    disk.Script(test::FakeFiles::Call::kSync, std::move(syncErrors));
    disk.Script(test::FakeFiles::Call::kClose, std::move(closeErrors));
  }
  int Syncs() const { return disk.Count(test::FakeFiles::Call::kSync); }

  test::FakeFiles disk;
  PosixPasswordFile file{PosixPasswordFile::kDefaultWriteWaitMs, disk};
  bool ready = false;
};

class LossyDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile::remove(path);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("pw.txt");
  const QString moved = dir.filePath("moved.txt");
};

// The kernel reports a failed write-back once: a second sync then succeeds although the line
// never reached the disk, and a failed close has let go of the file all the same. Each case
// lets the disk lose the line, closes until the close succeeds, and looks at what the disk
// holds: the line where it still reads back as ours, else after what stands there.
TEST_F(LossyDiskTest, ALineWhoseSyncOrCloseFailedIsWrittenAgain) {
  const struct {
    const char* what;
    std::deque<int> syncErrors, closeErrors;
    Meanwhile meanwhile;
    std::vector<int> results;  // of each Close until one succeeds
    QByteArray contents;       // of the file named path afterwards
    QByteArray moved = {};     // of the file moved away from path, where that matters
    int folderSyncs = 0;       // of a file that the close made anew
  } cases[] = {
      {"a full disk at the sync", {ENOSPC}, {}, Meanwhile::kNothing, {ENOSPC, 0}, kOld + kLost + kLine},
      {"a disk error at two syncs", {EIO, EIO}, {}, Meanwhile::kNothing, {EIO, EIO, 0},
       kOld + kLost + kLost + kLine},
      // A close fails after the sync: the line is still there and read back as ours.
      {"a disk error at the close", {}, {EIO}, Meanwhile::kNothing, {EIO, 0}, kOld + kLine},
      // After a sync that succeeded, a close that a signal interrupted has saved the line.
      {"an interrupted close", {}, {EINTR}, Meanwhile::kNothing, {0}, kOld + kLine},
      // ext4 turns read-only when its journal aborts, and its sync then reports EROFS.
      {"a file system that turned read-only at the sync", {EROFS}, {}, Meanwhile::kNothing, {EROFS, 0},
       kOld + kLost + kLine},
      {"a failed sync, then another program appends", {ENOSPC}, {}, Meanwhile::kTheyAppend, {ENOSPC, 0},
       kOld + kLost + kTheirs + kLine},
      // The line goes back to its own place; the line after it stays as it is.
      {"a failed close, then another program appends", {}, {EIO}, Meanwhile::kTheyAppend, {EIO, 0},
       kOld + kLine + kTheirs},
      // Opened again, the name leads to another file: the line goes to its end.
      {"a failed close, then the name leads to a new file", {}, {EIO}, Meanwhile::kNameLeadsToANewFile,
       {EIO, 0}, kFresh + kLine, kOld + kLine},
      {"a failed sync, then the file is moved and a new one takes the name", {ENOSPC}, {},
       Meanwhile::kNameLeadsToANewFile, {ENOSPC, 0}, kFresh + kLine, kOld + kLost},
      // A line written again to the removed file would be on no disk: the name gets a new one,
      // and its folder is synced with it.
      {"a failed sync, then the file is removed", {ENOSPC}, {}, Meanwhile::kFileRemoved, {ENOSPC, 0}, kLine, {}, 1},
      // The line's place holds another program's bytes now: they stay, the line goes after them.
      {"a failed sync, then the file is rewritten in place", {ENOSPC}, {}, Meanwhile::kRewrittenInPlace,
       {ENOSPC, 0}, kRewritten + kLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    QFile::remove(moved);
    LossySave save(path, c.syncErrors, c.closeErrors);
    ASSERT_TRUE(save.ready);
    ASSERT_EQ(save.file.Open(path), 0);
    ASSERT_EQ(save.file.Write(kLine), 0);
    std::vector<int> results = {save.file.Close()};
    Do(c.meanwhile, path, moved);
    while (results.back() != 0 && results.size() < 5) results.push_back(save.file.Close());
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(save.Syncs(), static_cast<int>(results.size()) + c.folderSyncs)
        << "every close syncs, a retried one again";
    EXPECT_EQ(Contents(path), c.contents);
    if (!c.moved.isNull()) {
      EXPECT_EQ(Contents(moved), c.moved);
    }
    EXPECT_EQ(save.file.Close(), 0) << "nothing is left to close";
  }
}

// Denies every read of a file, as to a user who may only write it (a drop file in a sticky
// folder); root would read it whatever its mode says.
class WriteOnlyFiles final : public test::FakeFiles {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0) {
      errno = EACCES;
      return -1;
    }
    return FakeFiles::Open(path, flags, mode);
  }
};

// After a sync that failed (the disk keeps the bytes readable here), Retry writes the line over
// its own place, and Cancel cuts it, only where the bytes there read back through the same
// file exactly as written; else Retry appends the line to the file that the name leads to
// now, and Cancel cuts nothing. Every byte of every file involved is checked.
TEST_F(LossyDiskTest, RetryAndCancelAfterAFailedSyncTouchOnlyBytesThatAreOurs) {
  enum class Then { kRetry, kCancel };
  enum class World { kAsItWas, kMovedAndRewritten, kRewrittenInPlace, kReplaced, kWriteOnly, kExtendedWithZeros,
                     kZerosInTheLinesPlace };
  const QByteArray zeros(kLine.size() + 5, '\0');
  const QByteArray missing = "<missing>";
  const struct {
    const char* what;
    World world;
    Then then;
    QByteArray contents;  // of path
    QByteArray moved;     // of the file moved away from path
  } cases[] = {
      {"nothing else: Retry", World::kAsItWas, Then::kRetry, kOld + kLine, missing},
      {"nothing else: Cancel", World::kAsItWas, Then::kCancel, kOld, missing},
      {"moved, then rewritten in place, a new file at the name: Retry", World::kMovedAndRewritten, Then::kRetry,
       kFresh + kLine, kRewritten},
      {"moved, then rewritten in place, a new file at the name: Cancel", World::kMovedAndRewritten, Then::kCancel,
       kFresh, kRewritten},
      {"rewritten in place: Retry", World::kRewrittenInPlace, Then::kRetry, kRewritten + kLine, missing},
      {"rewritten in place: Cancel", World::kRewrittenInPlace, Then::kCancel, kRewritten, missing},
      // The moved file still holds the line as written: it is ours, wherever it lies now.
      {"replaced by a new file: Retry", World::kReplaced, Then::kRetry, kFresh, kOld + kLine},
      {"replaced by a new file: Cancel", World::kReplaced, Then::kCancel, kFresh, kOld},
      {"write-only: Retry", World::kWriteOnly, Then::kRetry, kOld + kLine + kLine, missing},
      {"write-only: Cancel", World::kWriteOnly, Then::kCancel, kOld + kLine, missing},
      {"extended with zeros: Retry", World::kExtendedWithZeros, Then::kRetry, kOld + kLine + zeros, missing},
      {"extended with zeros: Cancel", World::kExtendedWithZeros, Then::kCancel, kOld + kLine + zeros, missing},
      {"cut back and extended with zeros: Retry", World::kZerosInTheLinesPlace, Then::kRetry, kOld + zeros + kLine,
       missing},
      {"cut back and extended with zeros: Cancel", World::kZerosInTheLinesPlace, Then::kCancel, kOld + zeros, missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    QFile::remove(moved);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(kOld);
    }
    WriteOnlyFiles writeOnly;
    test::FakeFiles readable;
    test::FakeFiles& files = c.world == World::kWriteOnly ? writeOnly : readable;
    files.Script(test::FakeFiles::Call::kSync, {EIO});
    PosixPasswordFile file(PosixPasswordFile::kDefaultWriteWaitMs, files);
    ASSERT_EQ(file.Open(path), 0);
    ASSERT_EQ(file.Write(kLine), 0);
    ASSERT_EQ(file.Close(), EIO);
    switch (c.world) {
      case World::kMovedAndRewritten: {
        ASSERT_TRUE(QFile::rename(path, moved));
        QFile f(moved);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));  // in place: the same file, its bytes replaced
        f.write(kRewritten);
        f.resize(kRewritten.size());
        Do(Meanwhile::kNothing, path, moved);
        QFile fresh(path);
        ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
        fresh.write(kFresh);
        break;
      }
      case World::kRewrittenInPlace:
        Do(Meanwhile::kRewrittenInPlace, path, moved);
        break;
      case World::kReplaced:
        Do(Meanwhile::kNameLeadsToANewFile, path, moved);
        break;
      case World::kExtendedWithZeros:
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kOld.size() + kLine.size() + zeros.size()), 0);
        break;
      case World::kZerosInTheLinesPlace:
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kOld.size()), 0);
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kOld.size() + zeros.size()), 0);
        break;
      case World::kAsItWas:
      case World::kWriteOnly:
        break;
    }
    if (c.then == Then::kRetry) {
      EXPECT_EQ(file.Close(), 0);
    } else {
      file.Abandon();
    }
    const auto contents = [&](const QString& name) { return QFile::exists(name) ? Contents(name) : missing; };
    EXPECT_EQ(contents(path), c.contents);
    EXPECT_EQ(contents(moved), c.moved);
  }
}

// A file that the save makes has its name on the disk only once its folder is synced: that is
// done once, and a failure there counts as a failed sync. A new file that the save leaves
// empty (its line cut again after a failed sync) goes again.
TEST_F(LossyDiskTest, ANewFilesFolderIsSyncedAndANewFileLeftEmptyGoes) {
  enum class Then { kNothing, kRetry, kCancel };
  const struct {
    const char* what;
    bool existing;
    std::deque<int> syncErrors;
    Then then;
    int syncs;  // a cut is synced too
    QByteArray contents;
  } cases[] = {
      {"a new file: the file and its folder", false, {}, Then::kNothing, 2, kLine},
      {"an existing file: the file only", true, {}, Then::kNothing, 1, kOld + kLine},
      {"the folder's sync fails: Retry", false, {0, EIO}, Then::kRetry, 4, kLine},
      {"the folder's sync fails: Cancel", false, {0, EIO}, Then::kCancel, 3, "<missing>"},
      {"the file's sync fails: Cancel", false, {EIO}, Then::kCancel, 2, "<missing>"},
      {"an existing file's sync fails: Cancel", true, {EIO}, Then::kCancel, 2, kOld},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    if (c.existing) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(kOld);
    }
    test::FakeFiles files;
    files.Script(test::FakeFiles::Call::kSync, c.syncErrors);
    PosixPasswordFile file(PosixPasswordFile::kDefaultWriteWaitMs, files);
    ASSERT_EQ(file.Open(path), 0);
    ASSERT_EQ(file.Write(kLine), 0);
    EXPECT_EQ(file.Close(), c.then == Then::kNothing ? 0 : EIO);
    if (c.then == Then::kRetry) {
      EXPECT_EQ(file.Close(), 0);
    } else if (c.then == Then::kCancel) {
      file.Abandon();
    }
    EXPECT_EQ(files.Count(test::FakeFiles::Call::kSync), c.syncs);
    EXPECT_EQ(QFile::exists(path) ? Contents(path) : QByteArray("<missing>"), c.contents);
  }
}

// Sets or clears the append-only attribute (chattr +a); false where the file system has none.
bool SetAppendOnly(const QString& path, bool on) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// An append-only file takes no write at a place of its own choosing: the retried line goes
// to its end. The copy that the disk lost stays where it was (the fake disk cannot spoil an
// append-only file, so here it stays readable).
TEST_F(LossyDiskTest, AnAppendOnlyFileStillTakesTheRetriedLine) {
  LossySave save(path, {ENOSPC});
  ASSERT_TRUE(save.ready);
  if (!SetAppendOnly(path, true)) GTEST_SKIP() << "no append-only attribute here";
  const auto removable = qScopeGuard([&] { SetAppendOnly(path, false); });
  EXPECT_EQ(save.file.Open(path), 0);
  EXPECT_EQ(save.file.Write(kLine), 0);
  EXPECT_EQ(save.file.Close(), ENOSPC);
  EXPECT_EQ(save.file.Close(), 0);
  EXPECT_EQ(Contents(path), kOld + kLine + kLine);
}

TEST_F(LossyDiskTest, AFileLetGoAfterAFailedSyncLosesItsUnsyncedLineButNoOneElsesBytes) {
  const struct {
    const char* what;
    Meanwhile meanwhile;
    QByteArray after;
  } cases[] = {
      // The zeros that the disk left are no bytes of ours: they stay.
      {"nothing else touched the file", Meanwhile::kNothing, kOld + kLost},
      {"another program appended", Meanwhile::kTheyAppend, kOld + kLost + kTheirs},
      {"another program rewrote the file to the same size", Meanwhile::kRewrittenToTheSameSize, kSameSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LossySave save(path, {ENOSPC});
    ASSERT_TRUE(save.ready);
    ASSERT_EQ(save.file.Open(path), 0);
    ASSERT_EQ(save.file.Write(kLine), 0);
    ASSERT_EQ(save.file.Close(), ENOSPC);
    Do(c.meanwhile, path, moved);
    save.file.Abandon();
    EXPECT_EQ(Contents(path), c.after);
  }
}

}  // namespace
}  // namespace glyphmint
