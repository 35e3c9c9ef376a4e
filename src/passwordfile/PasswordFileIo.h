#pragma once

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
  // Closes the open file; with none open there is nothing to do.
  virtual int Close() = 0;
};

// The POSIX file calls. A new file is readable and writable by its owner only (0600); an
// existing file keeps its mode. A line goes out in one write(2), so lines appended by two
// programs at once never interleave, and a write that fails partway cuts its own bytes off
// again, so no partial line stays behind. The close syncs the data to the disk first, so a
// full disk is reported there and not lost silently.
class PosixPasswordFile final : public PasswordFileIo {
 public:
  PosixPasswordFile() = default;
  PosixPasswordFile(const PosixPasswordFile&) = delete;
  PosixPasswordFile& operator=(const PosixPasswordFile&) = delete;
  // Closes a file that a skipped close left open.
  ~PosixPasswordFile() override;

  int Open(const QString& path) override;
  int Write(const QByteArray& line) override;
  int Close() override;

 private:
  void Discard();

  int fd_ = -1;
};

}  // namespace glyphmint
