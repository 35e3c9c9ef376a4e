#pragma once

#include <sys/types.h>

namespace glyphmint {

// The calls through which the settings file is read and written, each as its POSIX namesake
// (the result, and errno on failure). Tests put a fake in the real one's place to make a
// call fail, or to act in the middle of a save, as another program would.
class FileAccess {
 public:
  virtual ~FileAccess() = default;

  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Close(int fd);
  virtual ssize_t ReadAt(int fd, char* buffer, size_t size, off_t at);
  virtual ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at);
  virtual int Truncate(int fd, off_t size);
  virtual int Sync(int fd);
  virtual int Rename(const char* from, const char* to);
  // flock(2)
  virtual int Lock(int fd, int operation);
};

// The access in use: the real one unless a test has put another in its place.
FileAccess& Files();

// Puts files in the real access's place until it is called again with nullptr.
void UseFiles(FileAccess* files);

}  // namespace glyphmint
