#pragma once

#include <QString>
#include <QtGlobal>

namespace glyphmint {

// Reading and writing one key of a profile (INI) file.
//
// The file is text in the locale's 8-bit encoding with CR LF line ends. "[name]" lines start
// sections; "name=value" lines are keys, the value being everything after the first "=".
// Section and key names match without regard to letter case, and blanks (spaces and tabs)
// around names and values do not belong to them. Of a section or key that occurs twice, the
// first one counts, for reads and writes alike. Lines before the first section belong to no
// section. Nothing is held between calls: every call opens, reads and closes the file.

// The key's value, cut at 254 bytes of the 8-bit encoding, up to its first NUL and without
// trailing spaces; "" when the file, the section or the key is missing or unusable (not a
// regular file, unreadable, or larger than kMaxIniFileBytes). Never creates the file.
QString ReadIniString(const QString& file, const QString& section, const QString& key);

// Sets the key's value: replaces it in the key's own line, or adds the key after the last key
// of its section, or adds the section at the end of the file, or creates the file. Every other
// line stays as it was, byte for byte and in its order. 0 on success, -1 on failure, in which
// case the file is left exactly as it was. The new content goes to a temporary file in the same
// folder that then takes the old file's place (keeping its permission bits and group). The file
// is written over in place instead where that would change its owner (it belongs to another
// user), where the folder refuses new files, and where the folder refuses the rename (a shared
// folder with the sticky bit); the room is reserved first and the file shortened only at the
// end, so a full disk leaves it as it was.
// Also -1 without touching anything: a name or value holding a line break, a key name holding
// "=" or beginning with "[" (neither could be read back), a path that is not a regular file,
// and a file larger than kMaxIniFileBytes.
qint16 WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value);

// The text before its first NUL character, or the whole text when it holds none.
QString TrimAtNull(const QString& text);

// Longest value that a read gives, in bytes of the 8-bit encoding.
inline constexpr qsizetype kMaxIniValueBytes = 254;
// Files larger than this are not settings files this program wrote (those hold a few hundred
// bytes); they read as empty and are left alone.
inline constexpr qint64 kMaxIniFileBytes = 1024 * 1024;

}  // namespace glyphmint
