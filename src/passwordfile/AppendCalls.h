#pragma once

#include <sys/types.h>

#include <QByteArray>

namespace glyphmint {

// The POSIX calls that appending a line is made of, each bounded in time and safe from the
// signals that a pipe or an interrupted call would bring.

// open(2), repeated while a signal interrupts it.
int OpenRetrying(const char* name, int flags, mode_t mode = 0);

// 0 once the descriptor takes data, EAGAIN when it has taken none within the wait.
int WaitUntilWritable(int fd, int waitMs);

// write(2) that reports a FIFO whose reader has gone as EPIPE instead of letting SIGPIPE end
// the program: the signal is held back during the call and a pending one is taken away.
ssize_t WriteWithoutSigpipe(int fd, const QByteArray& bytes);

// An exclusive flock(2) on the file (none for a descriptor below 0) for as long as the
// object lives. Other instances of the program hold it only for one write, so the wait is
// short; a file that some other program keeps locked is written without the lock once the
// wait is over.
class ExclusiveLock {
 public:
  ExclusiveLock(int fd, int waitMs);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int fd_ = -1;
};

// Whether the file open as `fd` (for writing only) still holds `bytes` at `start`, as far as
// it reaches: each byte is either ours or a NUL byte, which a disk leaves where it lost
// unsynced data. Another program's contents written over the same file in the meantime fail
// this. The bytes are read through `name`, when it still leads to that file and may be read;
// where they cannot be read they are taken to be ours, as before the check.
bool HoldsOwnBytes(int fd, const QByteArray& name, off_t start, const QByteArray& bytes);

// After a write of `bytes` at `start` of the file open as `fd`, cuts them off again, provided
// they are still the file's last bytes and still ours: a line that another program appended
// after them, or wrote in their place, is never touched. True when the cut was made.
bool CutOffOwnBytes(int fd, const QByteArray& name, off_t start, const QByteArray& bytes);

}  // namespace glyphmint
