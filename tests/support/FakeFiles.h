#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "files/FileCalls.h"

namespace glyphmint::test {

// The real file calls, counted, with calls made to fail and an action run after each call
// that went through: what another program, a full disk or a failing device would do in the
// middle of a save. Given to the code under test in place of the real calls.
//
// As a lossy disk (LoseUnsyncedOf), it loses what was not synced, as Linux's file systems do
// when a write-back fails: a sync or close made to fail leaves NUL bytes in the file where the
// data since the last good sync stood (the file keeps its size).
class FakeFiles : public FileCalls {
 public:
  enum class Call { kOpen, kClose, kReadAt, kWrite, kWriteAt, kTruncate, kSync, kRename, kLock };
  static constexpr int kCallKinds = 9;

  FakeFiles() = default;
  FakeFiles(const FakeFiles&) = delete;
  FakeFiles& operator=(const FakeFiles&) = delete;

  // The nth call (from 1) of the kind fails with the error; a failing close closes all the
  // same, as Linux's does.
  void Fail(Call call, int nth, int error = EIO) {
    const std::lock_guard lock(mutex_);
    std::deque<int>& script = scripts_[Index(call)];
    script.assign(static_cast<size_t>(std::max(nth - Counted(call), 1)), 0);
    script.back() = error;
  }
  // The coming calls of the kind take their errors from the script in turn, 0 letting a call
  // through; once it is used up, every call goes through.
  void Script(Call call, std::deque<int> errors) {
    const std::lock_guard lock(mutex_);
    scripts_[Index(call)] = std::move(errors);
  }
  // Makes the file at path hold synced alone, all of it on the disk, and from now on loses
  // what was not synced of it at a failing sync or close. False where it cannot be written.
  [[nodiscard]] bool LoseUnsyncedOf(const QString& path, const QByteArray& synced) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(synced) != synced.size()) return false;
    lossyPath_ = QFile::encodeName(path);
    synced_ = synced.size();
    return true;
  }

  // Each write takes at most this many bytes, as a write cut short by a full disk or a signal.
  size_t longestWrite = static_cast<size_t>(-1);
  // Each write at a place goes no further than the end of its 4 KiB page, as the kernel copies
  // a write page by page, and a kill may stop it between two pages.
  bool byPages = false;
  // Runs after each call that went through, with the kind and how many of it there have been.
  std::function<void(Call, int)> after;

  int Count(Call call) const {
    const std::lock_guard lock(mutex_);
    return Counted(call);
  }

  int Open(const char* path, int flags, mode_t mode) override {
    return Run(Call::kOpen, [&] { return FileCalls::Open(path, flags, mode); });
  }
  int Close(int fd) override {
    // A close of the file's reader stores nothing.
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    const bool lossy = IsLossy(fd) && access != O_RDONLY;
    const off_t size = SizeOf(fd);
    const auto close = [&] {
      const int result = FileCalls::Close(fd);
      if (result == 0 && lossy) synced_ = size;
      return result;
    };
    return Run(Call::kClose, close, [&](int error) {
      FileCalls::Close(fd);
      if (lossy) Lose(size);
      return error;
    });
  }
  ssize_t ReadAt(int fd, char* buffer, size_t size, off_t at) override {
    return Run(Call::kReadAt, [&] { return FileCalls::ReadAt(fd, buffer, size, at); });
  }
  ssize_t Write(int fd, const char* bytes, size_t size) override {
    return Run(Call::kWrite, [&] { return FileCalls::Write(fd, bytes, std::min(size, longestWrite)); });
  }
  ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at) override {
    const size_t toPageEnd = byPages ? static_cast<size_t>(4096 - at % 4096) : size;
    return Run(Call::kWriteAt,
               [&] { return FileCalls::WriteAt(fd, bytes, std::min({size, longestWrite, toPageEnd}), at); });
  }
  int Truncate(int fd, off_t size) override {
    return Run(Call::kTruncate, [&] { return FileCalls::Truncate(fd, size); });
  }
  int Sync(int fd) override {
    const bool lossy = IsLossy(fd);
    const auto sync = [&] {
      const int result = FileCalls::Sync(fd);
      if (result == 0 && lossy) synced_ = SizeOf(fd);
      return result;
    };
    return Run(Call::kSync, sync, [&](int error) {
      if (lossy) Lose(SizeOf(fd));
      return error;
    });
  }
  int Rename(const char* from, const char* to) override {
    return Run(Call::kRename, [&] { return FileCalls::Rename(from, to); });
  }
  int Lock(int fd, int operation) override {
    return Run(Call::kLock, [&] { return FileCalls::Lock(fd, operation); });
  }

 private:
  static size_t Index(Call call) { return static_cast<size_t>(call); }
  int Counted(Call call) const { return counts_[Index(call)]; }

  static off_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
  }
  // Whether fd is the lossy disk's file.
  bool IsLossy(int fd) const {
    struct stat opened {};
    struct stat named {};
    return !lossyPath_.isEmpty() && ::fstat(fd, &opened) == 0 && ::stat(lossyPath_.constData(), &named) == 0 &&
           SameFile(opened, named);
  }
  // Overwrites everything of the lossy file past its last good sync, up to size, with NULs.
  void Lose(off_t size) {
    const int fd = ::open(lossyPath_.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (size < 0) size = SizeOf(fd);
    if (size > synced_) {
      const QByteArray nuls(static_cast<qsizetype>(size - synced_), '\0');
      [[maybe_unused]] const ssize_t n = ::pwrite(fd, nuls.constData(), static_cast<size_t>(nuls.size()), synced_);
    }
    ::close(fd);
  }

  // Runs the real call, or fails it when its script says so (onFailure then does what a
  // failing call of the kind still does, and gives the errno).
  template <typename Real>
  auto Run(Call call, Real real, const std::function<int(int)>& onFailure = {}) -> decltype(real()) {
    int nth;
    int error = 0;
    {
      const std::lock_guard lock(mutex_);
      nth = ++counts_[Index(call)];
      std::deque<int>& script = scripts_[Index(call)];
      if (!script.empty()) {
        error = script.front();
        script.pop_front();
      }
    }
    if (error != 0) {
      if (onFailure) error = onFailure(error);
      errno = error;
      return -1;
    }
    const auto result = real();
    const int saved = errno;
    if (result >= 0 && after) after(call, nth);
    errno = saved;
    return result;
  }

  mutable std::mutex mutex_;
  std::array<int, kCallKinds> counts_{};
  std::array<std::deque<int>, kCallKinds> scripts_;
  QByteArray lossyPath_;
  off_t synced_ = 0;
};

}  // namespace glyphmint::test
