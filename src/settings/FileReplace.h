#pragma once

#include <QByteArray>
#include <QString>

namespace glyphmint {

// Gives the file at path the content text in place of old, which it holds now (empty when
// the file does not exist). Normally a temporary file in the same folder, synced to the
// disk, takes the old file's place with its permission bits and group. The old file is
// written over in place instead where that would change its owner (it belongs to another
// user), where the folder refuses new files, and where it refuses the rename (a shared
// folder with the sticky bit). False on failure; the file then holds what it held.
bool ReplaceFile(const QString& path, const QByteArray& old, const QByteArray& text);

// Writes text over the existing regular file at path, which holds old. The room for the new
// content is reserved before a byte changes, and the file is shortened only once the new
// content is in place, so a full disk stops the write before it has changed anything; a write
// that fails partway puts the old bytes back. Nothing is written when the file no longer
// holds as many bytes as old.
bool WriteInPlace(const QString& path, const QByteArray& old, const QByteArray& text);

}  // namespace glyphmint
