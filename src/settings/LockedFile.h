#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include "files/FileCalls.h"

namespace glyphmint {

// Files larger than this are not settings files this program wrote (those hold a few hundred
// bytes): they read as empty and are left alone, and no write makes a file larger.
inline constexpr qint64 kMaxIniFileBytes = 1024 * 1024;

// The longest wait of a settings access for another program: for a lease's holder to give the
// file up, and for another writer's lock. The user waits for it when the window opens and
// closes, so it is short.
inline constexpr int kSettingsWaitMs = 2000;

// Every file is opened once, without waiting (a pipe put in the file's place cannot hold the
// program up), and read from that one descriptor after checking it. A symbolic link is
// followed only when it belongs to the effective user (the kernel's rule for shared sticky
// folders, in every folder), so nobody can steer a write of this program, run by root
// perhaps, into a file of their choice.

// The file's bytes; empty when it is missing; nothing when it cannot be used.
std::optional<QByteArray> ReadSmallFile(const QString& path, FileCalls& calls = RealFileCalls());

// The file opened for one read and write, with the exclusive flock(2) that every writer of
// this program takes for that time; the lock goes with the object. Where the file system
// keeps no locks the file is had unlocked (Locked() false). A file that another writer has meanwhile replaced by a new one is opened again,
// so that the lock always belongs to the file that the path names.
class LockedFile {
 public:
  // Opens the file, creating it when missing. Nothing when it cannot be used, the lock is
  // not had within waitMs, or a link belongs to someone else.
  static std::unique_ptr<LockedFile> Open(const QString& path, FileCalls& calls = RealFileCalls(),
                                          int waitMs = kSettingsWaitMs);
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
  bool Locked() const { return locked_; }
  FileCalls& Calls() const { return calls_; }
  // A file that this object created is removed again when it is let go still empty, as a
  // write that failed leaves it; once it was filled, or another file took its place, it stays.
  void KeepCreatedFile() { created_ = false; }

 private:
  explicit LockedFile(FileCalls& calls) : calls_(calls) {}

  FileCalls& calls_;
  QByteArray path_;
  QByteArray bytes_;
  struct stat status_ {};
  int fd_ = -1;
  bool writable_ = false;
  bool locked_ = false;
  bool created_ = false;
};

}  // namespace glyphmint
