#include "passwordfile/PasswordFileIo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QFile>
#include <QTemporaryDir>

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

// Lets a file grow to a few bytes past its current size only, as a nearly full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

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
    const FileSizeLimit limit(static_cast<rlim_t>(old.size() + 5));
    EXPECT_EQ(file.Write(line), ENOSPC);
    EXPECT_EQ(Contents(path), old);
  }
  // Once there is room again, the line follows the old content directly.
  ASSERT_EQ(file.Write(line), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(Contents(path), old + line);
}

}  // namespace
}  // namespace glyphmint
