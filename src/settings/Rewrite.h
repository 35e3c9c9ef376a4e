#pragma once

#include <QByteArray>

namespace glyphmint {

class LockedFile;

// Gives the locked file the content text in place of what it holds, so that a kill or a
// failing disk at any moment leaves the old content or the new one, and never another user's
// section damaged. Usually a new file in the same folder, synced, is renamed over the old one
// with its permission bits, group and extended attributes (an access list among them). The
// old file is written over in place instead where a new file would change its owner (it
// belongs to another user, and a renamed file would be the writer's), where the attributes
// cannot be given to a new file, and where the folder refuses new files or the rename (a
// shared folder with the sticky bit), and only under the lock: where the file system keeps no
// locks, only the rename is atomic whatever other writers do, and a file that cannot be
// renamed is left as it is. False on failure, the file then holding what it held.
// In place, where the new content differs from the old only in the section sectionName (as a
// save's does), each step is a write that cannot be torn by a kill, synced before the next
// so that a power cut cannot keep a later step without an earlier one: the changed bytes in
// one page, or else the section moved to the file's end, named by a one-byte write.
bool Rewrite(LockedFile& file, const QByteArray& text, const QByteArray& sectionName);

}  // namespace glyphmint
