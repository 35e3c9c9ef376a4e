#pragma once

#include <sys/types.h>

#include <QByteArray>

#include "files/FileCalls.h"

namespace glyphmint {

// The line that a save appended, while it is not known to be on the disk: the lock under which
// it is written and cut again, and the checks that its bytes are still ours.

// An exclusive flock(2) on the file (none for a descriptor below 0) for as long as the
// object lives. Other instances of the program hold it only for one write, so the wait is
// short; a file that some other program keeps locked is written without the lock once the
// wait is over.
class ExclusiveLock {
 public:
  ExclusiveLock(FileCalls& calls, int fd, int waitMs);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  FileCalls& calls_;
  int fd_ = -1;
};

// Whether the file, open for reading as `reader`, holds exactly `bytes` at `start`. False where
// that cannot be told (no reader, a read that fails or comes short): bytes that cannot be read
// back are not known to be ours, nor are zeros that a disk or another program left there.
bool HoldsOwnBytes(FileCalls& calls, int reader, off_t start, const QByteArray& bytes);

// After a write of `bytes` at `start` of the file open as `fd` (and as `reader`), cuts them off
// again, provided they are still the file's last bytes and read back as ours: a line that
// another program appended after them, or wrote in their place, is never touched. True when
// the cut was made.
bool CutOffOwnBytes(FileCalls& calls, int fd, int reader, off_t start, const QByteArray& bytes);

}  // namespace glyphmint
