#pragma once

#include <QByteArray>

namespace glyphmint {

class LockedFile;

// Gives the locked file the content text in place of what it holds. Normally a new file in the same
// folder, synced to the disk, takes the old file's place with its permission bits, group and
// extended attributes (an access list among them); a failed write, sync or close of it leaves the
// old file as it was. Where the file system can, the new file has no name until it is whole, so
// that a kill leaves nothing behind. The old file is written over in place instead where a new one
// would change its owner (it belongs to another user), where its attributes cannot be given to a
// new one, where the folder refuses new files, and where it refuses the rename (a shared folder
// with the sticky bit). In place, the room for the new content is taken first, and the file,
// stopped between any two steps of the write, holds the old content or the new one, with blank
// lines at most besides; a write or sync that fails puts the old content back. False on failure,
// the file then holding what it held.
bool ReplaceFile(LockedFile& file, const QByteArray& text);

}  // namespace glyphmint
