#pragma once

#include <QString>

namespace glyphmint {

// A folder of the effective user's own that nobody else may enter (owned by the user, a real
// folder and no symbolic link, no access for group or others), held open by its descriptor so
// that it cannot be swapped once it has been checked. A folder that somebody else made or owns
// is never taken, so no other user can stand in for what is kept there.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&& other) noexcept;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // The folder at the absolute path when it is one of this kind; otherwise none.
  static PrivateFolder Open(const QString& path);

  // This machine's folder in the user's cache folder, which several machines may share (a home
  // folder on the network): the first of a fixed sequence of names ("Glyphmint-runtime-HOST",
  // then "-2" to "-8") that is one of this kind, in CacheHome() or else in ~/.cache. A fixed
  // sequence, so that every start settles on the same folder even where somebody else has
  // taken some of its names; a cache folder where somebody else could move the folder away is
  // used only when no other will do. With make, the first name the user can make is made.
  static PrivateFolder InCache(bool make);

  // InCache(true) for the regular file name; none where something else stands at name and
  // cannot be removed (see RemoveUnlessRegularFile).
  static PrivateFolder InCacheForFile(const QString& name);

  bool IsValid() const { return fd_ >= 0; }
  // The folder's path; empty when there is no folder.
  QString Path() const { return path_; }
  // Whether the path still leads to this folder (a cleaner may have removed it, or moved it
  // and put something else there).
  bool StillAtItsPath() const;

  // Removes what stands at name in the folder unless it is a regular file (a FIFO, a link, a
  // folder, which nothing of the program makes there and which would make a reader wait or
  // lead elsewhere). False when something of that kind is left there.
  bool RemoveUnlessRegularFile(const QString& name) const;

  // The path of the file name in the folder, as other processes reach it.
  QString PathOf(const QString& name) const;
  // The same path as this process reaches it: through the folder's descriptor where /proc
  // gives one, which is short whatever the folder's own path and cannot lead elsewhere.
  QString ReachedPathOf(const QString& name) const;

 private:
  PrivateFolder(int fd, QString path);
  static PrivateFolder Open(const QString& path, bool closeToOthers);

  int fd_ = -1;
  QString path_;
  QString reached_;  // the folder as ReachedPathOf starts
};

}  // namespace glyphmint
