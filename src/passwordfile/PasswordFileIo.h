#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <utility>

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

// The two calls that end a file's save: the sync and the close. They stand apart so that a
// test can make them fail as a failing disk does; each returns 0, or -1 with errno set.
struct FileEndCalls {
  std::function<int(int)> sync = [](int fd) { return ::fsync(fd); };
  std::function<int(int)> close = [](int fd) { return ::close(fd); };
};

// The POSIX file calls. A new file is readable and writable by its owner only (0600); an
// existing file keeps its mode. Nothing here waits without end: the open does not wait for
// the reader of a FIFO (ENXIO when there is none), and a write to anything but a regular
// file gives up with EAGAIN when the target takes no data within the write wait. A line goes
// out in one write(2), so lines appended by two programs at once never interleave, and a
// write that fails partway cuts its own bytes off again while they are still the file's last
// bytes, so no partial line stays behind. The write and that cut run under an exclusive
// flock(2), which keeps other instances of this program out of the gap between them.
//
// The close syncs the data to the disk first, so a full disk is reported there and not lost
// silently. Once a sync or a close has failed, the line is not known to be on the disk: the
// kernel reports a lost write only once, and a close that fails has let go of the file all
// the same. So the next Close writes the line again before it syncs: over its own bytes when
// the file is the same and still reaches them (whatever the disk kept there is replaced, and
// lines that other programs appended after it stay), or at the file's end when the name now
// leads elsewhere; a lost descriptor, or one whose file was removed meanwhile, is opened
// again by the name first (a moved file keeps the line). A file let go while its line is
// still unsynced loses that line again when it is still the file's last bytes, so that the
// file holds whole lines only.
class PosixPasswordFile final : public PasswordFileIo {
 public:
  static constexpr int kDefaultWriteWaitMs = 2000;

  explicit PosixPasswordFile(int writeWaitMs = kDefaultWriteWaitMs, FileEndCalls calls = {})
      : writeWaitMs_(writeWaitMs), calls_(std::move(calls)) {}
  PosixPasswordFile(const PosixPasswordFile&) = delete;
  PosixPasswordFile& operator=(const PosixPasswordFile&) = delete;
  // Lets go of a file that a skipped close left open.
  ~PosixPasswordFile() override;

  int Open(const QString& path) override;
  int Write(const QByteArray& line) override;
  int Close() override;
  void Abandon() override;

 private:
  // Opens the name for appending (creating a missing file, *created then true) and fills *st;
  // -1 with errno set when that fails.
  int OpenDescriptor(const QByteArray& name, bool* created, struct stat* st);
  // Removes the file when this open created it, nothing was written to it and the name
  // still leads to that same, still empty file.
  void RemoveIfUnused();
  // Writes the unsynced line again, as the class comment says.
  int Rewrite();
  // Writes the line again at the end of the open file, whose status is `st`; under the lock.
  int AppendAgain(const struct stat& st);

  int writeWaitMs_;
  FileEndCalls calls_;
  int fd_ = -1;
  QByteArray name_;
  bool regular_ = false;
  bool created_ = false;
  bool written_ = false;
  dev_t device_ = 0;  // the file that the line went to
  ino_t inode_ = 0;
  QByteArray line_;    // the line written last, until it is synced and closed
  off_t lineStart_ = 0;
  bool unsynced_ = false;  // a sync or a close failed after the line was written
};

}  // namespace glyphmint
