#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

#include "files/FileCalls.h"

namespace glyphmint {

// Reading and writing keys of a profile (INI) file.
//
// The file is text in the locale's 8-bit encoding with CR LF line ends (LF alone, and a CR at
// the file's very end, end a line too). "[name]" lines start sections; "name=value" lines are
// keys, the value being everything after the first "=". Section and key names match without
// regard to letter case, and blanks (spaces and tabs) around names and values do not belong to
// them. Of a section or key that occurs twice, the first one counts, for reads and writes
// alike. A section asked for by a name with blanks at its ends or a NUL in it is none in the
// file: such a name is another one than its trimmed form (login names differ so), and reads
// give "" and writes -1 for it. Lines before the first section belong to no section. Nothing is held between calls:
// every call opens, reads and closes the file, through the file calls given (the real ones
// unless a test gives a fake). How the file is opened and checked is told in LockedFile.h,
// how it is given new content in Rewrite.h.

// The key's value, cut at 254 bytes of the 8-bit encoding, up to its first NUL and without
// trailing spaces; "" when the file, the section or the key is missing or unusable. Never
// creates the file.
QString ReadIniString(const QString& file, const QString& section, const QString& key,
                      FileCalls& calls = RealFileCalls());

// The file's bytes for several look-ups by IniValue; empty when the file is missing; nothing
// when it is there but could not be read (a failed read, a lease kept past the wait, no
// regular file of at most the size limit), so that a caller can tell an unknown section
// from a missing one.
std::optional<QByteArray> ReadIniFile(const QString& file, FileCalls& calls = RealFileCalls());
// What ReadIniString gives for the key in a file that holds text.
QString IniValue(const QByteArray& text, const QString& section, const QString& key);

// Sets the key's value: replaces it in the key's own line, or adds the key after the last key
// of its section, or adds the section at the end of the file, or creates the file. Every other
// line stays as it was, byte for byte and in its order. 0 on success, -1 on failure, in which
// case the file is left exactly as it was. -1 without touching anything: a name or value
// holding a line break, a key name holding "=" or beginning with "[" (neither could be read
// back), a path that is not a regular file, a file larger than the limit of LockedFile.h and a
// write that would make it larger.
qint16 WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value,
                      FileCalls& calls = RealFileCalls());

// Keys and their values, in the order in which they are written.
using IniPairs = QList<std::pair<QString, QString>>;

// Sets each key of the section in turn, as WriteIniString would, in one locked read and one
// write of the file: what one call of it leaves equals what the calls key by key would leave.
// -1 when one of the keys could not be stored (the others are) or the write failed.
qint16 WriteIniStrings(const QString& file, const QString& section, const IniPairs& pairs,
                       FileCalls& calls = RealFileCalls());

// Where a section stands in a file's text: its header line from begin, the first byte of its
// name at nameAt (-1 for an empty name), its lines up to end (the next section's header, or
// the text's end). begin is -1 when the text has no such section. The section is the one that
// reads and writes use: the first of exactly the name, else the first whose name differs only
// in the case of ASCII letters.
struct SectionSpan {
  qsizetype begin = -1;
  qsizetype nameAt = -1;
  qsizetype end = -1;
};
SectionSpan FindSection(QByteArrayView text, const QByteArray& name);

// The text before its first NUL character, or the whole text when it holds none.
QString TrimAtNull(const QString& text);

// Longest value that a read gives, in bytes of the 8-bit encoding.
inline constexpr qsizetype kMaxIniValueBytes = 254;

}  // namespace glyphmint
