#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QDeadlineTimer>

namespace glyphmint {

// The file calls through which the settings file and password files are read and written,
// each as its POSIX namesake (the result, and errno on failure). Whoever writes a file is
// given one of these; a test gives a fake (tests/support/FakeFiles.h) to make a call fail,
// lose unsynced data, or act in the middle of a save as another program would.
class FileCalls {
 public:
  virtual ~FileCalls() = default;

  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Close(int fd);
  virtual ssize_t ReadAt(int fd, char* buffer, size_t size, off_t at);
  // write(2): at the descriptor's offset, or at the end with O_APPEND.
  virtual ssize_t Write(int fd, const char* bytes, size_t size);
  virtual ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at);
  virtual int Truncate(int fd, off_t size);
  virtual int Sync(int fd);
  virtual int Rename(const char* from, const char* to);
  // flock(2)
  virtual int Lock(int fd, int operation);
};

// The real calls, which hold no state.
FileCalls& RealFileCalls();

// Open, asked again while a signal interrupts it.
int OpenRetrying(FileCalls& calls, const char* path, int flags, mode_t mode = 0);

// Whether two status records describe the same file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

// Takes the exclusive flock(2) on fd, asking again while another holder keeps it, until the
// deadline. 0 once it is had; EWOULDBLOCK when the deadline passed first; any other errno of
// the lock as it came (ENOLCK, EOPNOTSUPP where the file system keeps no locks).
int LockBefore(FileCalls& calls, int fd, const QDeadlineTimer& deadline);

// The short wait between two tries of an open or a lock that another program holds up.
void PauseBeforeRetry();

}  // namespace glyphmint
