#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "files/FileCalls.h"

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

// The POSIX file calls, through the file calls given. A new file is readable and writable by
// its owner only (0600), as a password file should be; an existing one keeps its mode.
//
// Why it works as it does:
// - Nothing waits without end (the open does not wait for a FIFO's reader, a write to anything
//   but a regular file gives up after the write wait): a save must never hang the window.
// - A line goes out in one write(2), and a write that fails partway cuts its own bytes off
//   again under an exclusive flock(2) while they are still the file's last: lines of two
//   programs never interleave, and no partial line stays.
// - The close syncs first, so a full disk is reported and not lost silently. The kernel
//   reports a lost write-back only once and a failed close has let go of the file all the
//   same, so after a failed sync or close the line counts as unsynced and the next Close
//   writes it again before it syncs; a line let go unsynced is cut again while it is still
//   the file's last bytes, so that the file holds whole lines only.
class PosixPasswordFile final : public PasswordFileIo {
 public:
  static constexpr int kDefaultWriteWaitMs = 2000;

  explicit PosixPasswordFile(int writeWaitMs = kDefaultWriteWaitMs, FileCalls& calls = RealFileCalls())
      : writeWaitMs_(writeWaitMs), calls_(calls) {}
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
  // Writes the unsynced line again: over its own bytes when the file is the same and still
  // holds them there, else at the end of the file that the name leads to.
  int Rewrite();
  // Writes the line again at the end of the open file, whose status is `st`; under the lock.
  int AppendAgain(const struct stat& st);

  int writeWaitMs_;
  FileCalls& calls_;
  int fd_ = -1;
  QByteArray name_;
  bool regular_ = false;
  bool created_ = false;
  bool written_ = false;
  struct stat lineFile_ {};  // the file that the line went to
  QByteArray line_;    // the line written last, until it is synced and closed
  off_t lineStart_ = 0;
  bool unsynced_ = false;  // a sync or a close failed after the line was written
};

}  // namespace glyphmint
