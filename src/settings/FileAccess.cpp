#include "settings/FileAccess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace glyphmint {
namespace {

FileAccess* g_files = nullptr;

}  // namespace

int FileAccess::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileAccess::Close(int fd) { return ::close(fd); }
ssize_t FileAccess::ReadAt(int fd, char* buffer, size_t size, off_t at) { return ::pread(fd, buffer, size, at); }
ssize_t FileAccess::WriteAt(int fd, const char* bytes, size_t size, off_t at) {
  return ::pwrite(fd, bytes, size, at);
}
int FileAccess::Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int FileAccess::Sync(int fd) { return ::fsync(fd); }
int FileAccess::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileAccess::Lock(int fd, int operation) { return ::flock(fd, operation); }

FileAccess& Files() {
  static FileAccess real;
  return g_files != nullptr ? *g_files : real;
}

void UseFiles(FileAccess* files) { g_files = files; }

}  // namespace glyphmint
