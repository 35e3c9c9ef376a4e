#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "passwordfile/PasswordFileIo.h"

namespace glyphmint::test {

// A disk that loses what was not synced, as Linux's file systems do when a write-back fails:
// a failing sync or close reports its errno once and leaves NUL bytes where the data since
// the last good sync stood (the file keeps its size). A close fails after letting go of the
// descriptor, as close(2) does. The scripts hold the errno of each call in turn (0 lets the
// call through); a used-up script lets every call through.
class LossyDisk {
 public:
  LossyDisk(QString path, off_t synced) : path_(std::move(path)), synced_(synced) {}

  FileEndCalls Calls() {
    FileEndCalls calls;
    calls.sync = [this](int fd) {
      ++syncs;
      if (const int error = Next(syncErrors)) return Lose(error);
      const int result = ::fsync(fd);
      if (result == 0) synced_ = SizeOf(fd);
      return result;
    };
    calls.close = [this](int fd) {
      const off_t size = SizeOf(fd);
      ::close(fd);
      if (const int error = Next(closeErrors)) return Lose(error, size);
      synced_ = size;
      return 0;
    };
    return calls;
  }

  std::deque<int> syncErrors, closeErrors;
  int syncs = 0;

 private:
  static int Next(std::deque<int>& errors) {
    if (errors.empty()) return 0;
    const int error = errors.front();
    errors.pop_front();
    return error;
  }
  static off_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
  }
  // Overwrites everything past the last good sync with NUL bytes, and fails with `error`.
  int Lose(int error, off_t size = -1) {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY);
    if (fd >= 0) {
      if (size < 0) size = SizeOf(fd);
      if (size > synced_) {
        const QByteArray nuls(static_cast<qsizetype>(size - synced_), '\0');
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, nuls.constData(), nuls.size(), synced_);
      }
      ::close(fd);
    }
    errno = error;
    return -1;
  }

  QString path_;
  off_t synced_;
};

}  // namespace glyphmint::test
