#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace glyphmint {

// Appending lines to one password file at a time. Every operation returns 0, or the errno
// value that tells why it failed.
class PasswordFileIo {
 public:
  virtual ~PasswordFileIo() = default;
  // Opens the file for appending, write access only; a missing file is created.
  virtual int Open(const QString& path) = 0;
  // Appends the bytes; with no file open it fails with EBADF.
  virtual int Write(const QByteArray& line) = 0;
  // Closes the open file; with none open there is nothing to do. A file that this open
  // created and that nothing was written to is removed again.
  virtual int Close() = 0;
  // Lets go of the open file without syncing and without reporting anything, removing it
  // as Close does. With none open there is nothing to do.
  virtual void Abandon() = 0;
};

// The POSIX file calls. A new file is readable and writable by its owner only (0600); an
// existing file keeps its mode. Nothing here waits without end: the open does not wait for
// the reader of a FIFO (ENXIO when there is none), and a write to anything but a regular
// file gives up with EAGAIN when the target takes no data within the write wait. A line goes
// out in one write(2), so lines appended by two programs at once never interleave, and a
// write that fails partway cuts its own bytes off again while they are still the file's last
// bytes, so no partial line stays behind. The write and that cut run under an exclusive
// flock(2), which keeps other instances of this program out of the gap between them. The
// close syncs the data to the disk first, so a full disk is reported there and not lost
// silently.
class PosixPasswordFile final : public PasswordFileIo {
 public:
  static constexpr int kDefaultWriteWaitMs = 2000;

  explicit PosixPasswordFile(int writeWaitMs = kDefaultWriteWaitMs) : writeWaitMs_(writeWaitMs) {}
  PosixPasswordFile(const PosixPasswordFile&) = delete;
  PosixPasswordFile& operator=(const PosixPasswordFile&) = delete;
  // Lets go of a file that a skipped close left open.
  ~PosixPasswordFile() override;

  int Open(const QString& path) override;
  int Write(const QByteArray& line) override;
  int Close() override;
  void Abandon() override;

 private:
  // Removes the file when this open created it, nothing was written to it and the name
  // still leads to that same, still empty file.
  void RemoveIfUnused();

  int writeWaitMs_;
  int fd_ = -1;
  QByteArray name_;
  bool regular_ = false;
  bool created_ = false;
  bool written_ = false;
};

// After a write of `ours` bytes to the file open as `fd` (for appending) fell short, cuts
// those bytes off again, provided they are still the file's last bytes: a line that another
// program appended after them is never touched. True when the cut was made.
bool CutOffOwnBytes(int fd, off_t ours);

}  // namespace glyphmint
