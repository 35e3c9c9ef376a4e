#pragma once

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>

#include "settings/FileAccess.h"

namespace glyphmint::test {

// The real file calls, counted, with one of them made to fail and an action run after each
// call that went through: what another program, a full disk or a failing device would do in
// the middle of a save. In place of the real access while the object lives.
class FakeFiles : public FileAccess {
 public:
  enum class Call { kOpen, kClose, kReadAt, kWriteAt, kTruncate, kSync, kRename, kLock };
  static constexpr int kCallKinds = 8;

  FakeFiles() { UseFiles(this); }
  ~FakeFiles() override { UseFiles(nullptr); }
  FakeFiles(const FakeFiles&) = delete;
  FakeFiles& operator=(const FakeFiles&) = delete;

  // The nth call (from 1) of the kind fails with the error; a failing close closes all the
  // same, as Linux's does.
  void Fail(Call call, int nth, int error = EIO) { failure_ = Failure{call, nth, error}; }
  // Each write takes at most this many bytes, as a write cut short by a full disk or a signal.
  size_t longestWrite = static_cast<size_t>(-1);
  // Runs after each call that went through, with the kind and how many of it there have been.
  std::function<void(Call, int)> after;

  int Count(Call call) const {
    const std::lock_guard lock(mutex_);
    return counts_[static_cast<int>(call)];
  }

  int Open(const char* path, int flags, mode_t mode) override {
    return Run(Call::kOpen, [&] { return FileAccess::Open(path, flags, mode); });
  }
  int Close(int fd) override {
    return Run(Call::kClose, [&] { return FileAccess::Close(fd); }, [&] { FileAccess::Close(fd); });
  }
  ssize_t ReadAt(int fd, char* buffer, size_t size, off_t at) override {
    return Run(Call::kReadAt, [&] { return FileAccess::ReadAt(fd, buffer, size, at); });
  }
  ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at) override {
    return Run(Call::kWriteAt, [&] { return FileAccess::WriteAt(fd, bytes, std::min(size, longestWrite), at); });
  }
  int Truncate(int fd, off_t size) override {
    return Run(Call::kTruncate, [&] { return FileAccess::Truncate(fd, size); });
  }
  int Sync(int fd) override {
    return Run(Call::kSync, [&] { return FileAccess::Sync(fd); });
  }
  int Rename(const char* from, const char* to) override {
    return Run(Call::kRename, [&] { return FileAccess::Rename(from, to); });
  }
  int Lock(int fd, int operation) override {
    return Run(Call::kLock, [&] { return FileAccess::Lock(fd, operation); });
  }

 private:
  struct Failure {
    Call call;
    int nth;
    int error;
  };

  template <typename Real>
  auto Run(Call call, Real real, const std::function<void()>& onFailure = {}) -> decltype(real()) {
    int nth;
    {
      const std::lock_guard lock(mutex_);
      nth = ++counts_[static_cast<int>(call)];
    }
    if (failure_ && failure_->call == call && failure_->nth == nth) {
      if (onFailure) onFailure();
      errno = failure_->error;
      return -1;
    }
    const auto result = real();
    const int error = errno;
    if (result >= 0 && after) after(call, nth);
    errno = error;
    return result;
  }

  mutable std::mutex mutex_;
  int counts_[kCallKinds] = {};
  std::optional<Failure> failure_;
};

}  // namespace glyphmint::test
