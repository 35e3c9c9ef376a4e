#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace glyphmint {

// Files larger than this are not settings files this program wrote (those hold a few hundred
// bytes): they read as empty and are left alone, and no write makes a file larger.
inline constexpr qint64 kMaxIniFileBytes = 1024 * 1024;

// Every file is opened once, without waiting (a pipe put in the file's place cannot hold the
// program up), and is read from that one descriptor after checking it: a regular file of at
// most kMaxIniFileBytes. A symbolic link in the file's place is followed only when it belongs
// to the effective user (as the kernel's rule for shared sticky folders, in every folder);
// a link of anyone else's makes the file count as missing, so nobody can steer a write of
// this program, run by root perhaps, into a file of their choice.

// The file's bytes; empty when it is missing; nothing when it cannot be used.
std::optional<QByteArray> ReadSmallFile(const QString& path);

// The file opened for one read and write, with the exclusive flock(2) that every writer of
// this program takes for that time (where the file system keeps locks); the lock goes with the
// object. Waiting for the lock is
// bounded, and a file that another writer has meanwhile replaced by a new one is opened
// again, so that the lock always belongs to the file that the path names.
class LockedFile {
 public:
  // Opens the file, creating it when missing. Nothing when it cannot be used, the lock is
  // not had within waitMs, or a link belongs to someone else.
  static std::unique_ptr<LockedFile> Open(const QString& path, int waitMs = 2000);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Where the file really lies, the links followed.
  const QByteArray& Path() const { return path_; }
  const QByteArray& Bytes() const { return bytes_; }
  const struct stat& Status() const { return status_; }
  // The descriptor, open for reading and, when writable(), for writing too.
  int Descriptor() const { return fd_; }
  bool Writable() const { return writable_; }
  // The file no longer is the one opened (a new one took its place), or was filled: one that
  // this object created stays.
  void Keep() { created_ = false; }

 private:
  LockedFile() = default;

  QByteArray path_;
  QByteArray bytes_;
  struct stat status_ {};
  int fd_ = -1;
  bool writable_ = false;
  bool created_ = false;
};

}  // namespace glyphmint
