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
//   the file's last bytes. Bytes are taken to be ours only where they are read back through
//   the same file exactly as written: what cannot be told (another program's, zeros, a file
//   its user may not read) is never written over or cut, and the line goes to the end of the
//   file that the name leads to instead.
// - A file that the save made is removed again when it is left empty, and its folder is
//   synced once, so that its name is on the disk with the line.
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
  // Takes fd, of the file st describes, as the open file, in place of the one before, with a
  // read descriptor of the same file where one can be had.
  void Adopt(int fd, const struct stat& st, bool created);
  // Opens the name again and adopts what it leads to now; 0 or the errno.
  int Reopen();
  bool NameLeadsToOpenFile() const;
  // Removes the file when this save created it, it is empty and the name still leads to it.
  void RemoveIfUnused();
  // Syncs the folder that holds the file's name; 0 or the errno.
  int SyncFolder();
  // Writes the unsynced line again: over its own bytes where they are read back, through the
  // same file, exactly as written; else at the end of the file that the name leads to now.
  int Rewrite();
  // Writes the line again at the end of the open file; under the lock.
  int AppendAgain();

  int writeWaitMs_;
  FileCalls& calls_;
  int fd_ = -1;
  int reader_ = -1;  // the same file, opened for reading; -1 where it may not be read
  QByteArray name_;
  bool regular_ = false;
  bool created_ = false;       // this save made the file
  bool folderSynced_ = false;  // and its folder is synced since
  struct stat lineFile_ {};    // the file that the line went to
  QByteArray line_;            // the line written last, until it is synced and closed
  off_t lineStart_ = 0;
  bool unsynced_ = false;  // a sync or a close failed after the line was written
};

}  // namespace glyphmint
