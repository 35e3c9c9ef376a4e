#include "settings/IniFile.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "settings/LockedFile.h"
#include "settings/Rewrite.h"
#include "settings/IniNames.h"

namespace glyphmint {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView TrimBlanks(QByteArrayView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

// A name or value as the file holds it: cut at its first NUL (the text ends there for the
// file, as for any C string), in the 8-bit encoding, without blanks around it.
QByteArray Narrow(const QString& text) { return TrimBlanks(ToNarrow(TrimAtNull(text))).toByteArray(); }

// Whether a section's name is the same once cut at a NUL and without blanks around it: a login
// name " alice" or "alice\t" would otherwise read and write alice's section.
bool KeepsItsBytes(const QString& section) { return Narrow(section) == ToNarrow(section); }

bool HasLineBreak(QByteArrayView text) { return text.contains('\r') || text.contains('\n'); }

// One line of the file: [begin, next) with its line end, its content [first, end) without the
// CR LF (or LF) and the blanks around it.
struct Line {
  qsizetype begin = 0;
  qsizetype first = 0;
  qsizetype end = 0;
  qsizetype next = 0;
};

// An editor may have put a UTF-8 byte order mark in front of the first line.
qsizetype FirstLineAt(QByteArrayView text) { return text.startsWith("\xEF\xBB\xBF") ? 3 : 0; }

Line LineAt(QByteArrayView text, qsizetype begin) {
  const qsizetype size = text.size();
  Line line{.begin = begin};
  qsizetype end = begin;
  while (end < size && text[end] != '\n') ++end;
  line.next = end < size ? end + 1 : end;
  if (end > begin && text[end - 1] == '\r') --end;
  qsizetype first = begin;
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  line.first = first;
  line.end = end;
  return line;
}

bool OpensSection(QByteArrayView text, const Line& line) { return line.first < line.end && text[line.first] == '['; }

// A section line's name: everything up to its last "]" (or to its end, when there is none),
// without the blanks around it.
QByteArrayView SectionNameOf(QByteArrayView text, const Line& line) {
  qsizetype close = line.end - 1;
  while (close > line.first && text[close] != ']') --close;
  const qsizetype nameEnd = close > line.first ? close : line.end;
  return TrimBlanks(text.sliced(line.first + 1, nameEnd - line.first - 1));
}

// Where a key stands: in the first section of its name, the first key line of its name.
struct KeyPlace {
  bool sectionFound = false;
  qsizetype lineBegin = -1;  // the key's line, when found...
  qsizetype lineNext = -1;   // ...up to the start of the line after it
  QByteArrayView name;       // the key's name as the file spells it
  QByteArrayView value;
  qsizetype insertAt = -1;   // where a new key of the section goes: after its last key line
};

// One pass over the lines, each looked at no further than the key's search needs: a line
// outside the section only for whether it starts a section. Plain loops over the bytes: a
// library search costs more to set up than a usual line of a few bytes is long, and a file
// of many short lines would pay that on each of them.
// The section is the first one of exactly its name, or, where there is none, the first one
// whose name differs only in the case of ASCII letters.
enum class SectionMatch { kExact, kAsciiCase };

KeyPlace FindKeyIn(QByteArrayView text, const QByteArray& section, const QByteArray& key, SectionMatch match) {
  const SameName isSection(section);
  const SameName isKey(key);
  KeyPlace place;
  bool inSection = false;
  for (qsizetype begin = FirstLineAt(text); begin < text.size();) {
    const Line line = LineAt(text, begin);
    begin = line.next;

    if (OpensSection(text, line)) {
      // A line that opens a section always ends the one before it.
      if (inSection) break;
      const QByteArrayView name = SectionNameOf(text, line);
      if (match == SectionMatch::kExact ? isSection.Exactly(name) : isSection(name)) {
        inSection = true;
        place.sectionFound = true;
        place.insertAt = line.next;
      }
      continue;
    }
    if (!inSection) continue;
    qsizetype eq = line.first;
    while (eq < line.end && text[eq] != '=') ++eq;
    if (eq == line.end) continue;  // blank lines and other lines belong to no key
    const QByteArrayView name = TrimBlanks(text.sliced(line.first, eq - line.first));
    if (isKey(name)) {
      place.lineBegin = line.begin;
      place.lineNext = line.next;
      place.name = name;
      place.value = TrimBlanks(text.sliced(eq + 1, line.end - eq - 1));
      break;
    }
    place.insertAt = line.next;
  }
  return place;
}

SectionSpan FindSectionIn(QByteArrayView text, const QByteArray& section, SectionMatch match) {
  const SameName isSection(section);
  SectionSpan span;
  for (qsizetype begin = FirstLineAt(text); begin < text.size();) {
    const Line line = LineAt(text, begin);
    begin = line.next;
    if (!OpensSection(text, line)) continue;
    if (span.begin >= 0) {
      span.end = line.begin;
      return span;
    }
    const QByteArrayView name = SectionNameOf(text, line);
    if (match == SectionMatch::kExact ? isSection.Exactly(name) : isSection(name)) {
      span.begin = line.begin;
      span.nameAt = name.isEmpty() ? -1 : name.data() - text.data();
    }
  }
  if (span.begin >= 0) span.end = text.size();
  return span;
}

KeyPlace FindKey(QByteArrayView text, const QByteArray& section, const QByteArray& key) {
  const KeyPlace exact = FindKeyIn(text, section, key, SectionMatch::kExact);
  return exact.sectionFound ? exact : FindKeyIn(text, section, key, SectionMatch::kAsciiCase);
}

// Text ending at a line end, so that what follows starts a line of its own. A CR at the very
// end already ends the last line for the reader (a file cut after it, or written so by hand):
// it gets its LF, and the line keeps its bytes.
void EndLine(QByteArray& text) {
  if (text.endsWith('\r')) {
    text += '\n';
  } else if (!text.isEmpty() && !text.endsWith('\n')) {
    text += "\r\n";
  }
}

bool CanBeStored(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) && !key.contains('=') &&
         !key.startsWith('[');
}

// Sets the key in text as WriteIniString does in the file.
void SetKey(QByteArray& text, const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  const KeyPlace place = FindKey(text, section, key);
  if (place.lineBegin >= 0) {
    // The key keeps its line and the file's spelling of its name.
    QByteArray line = text.first(place.lineBegin);
    line += place.name;
    text = line + '=' + value + "\r\n" + text.sliced(place.lineNext);
  } else if (place.sectionFound) {
    QByteArray head = text.first(place.insertAt);
    EndLine(head);
    text = head + key + '=' + value + "\r\n" + text.sliced(place.insertAt);
  } else {
    EndLine(text);
    text += '[' + section + "]\r\n" + key + '=' + value + "\r\n";
  }
}

}  // namespace

SectionSpan FindSection(QByteArrayView text, const QByteArray& name) {
  const SectionSpan exact = FindSectionIn(text, name, SectionMatch::kExact);
  return exact.begin >= 0 ? exact : FindSectionIn(text, name, SectionMatch::kAsciiCase);
}

QString TrimAtNull(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

std::optional<QByteArray> ReadIniFile(const QString& file, FileCalls& calls) { return ReadSmallFile(file, calls); }

QString IniValue(const QByteArray& text, const QString& section, const QString& key) {
  if (!KeepsItsBytes(section)) return {};
  const KeyPlace place = FindKey(text, Narrow(section), Narrow(key));
  if (place.lineBegin < 0 || place.value.isEmpty()) return {};

  QString value = TrimAtNull(QString::fromLocal8Bit(place.value.first(qMin(place.value.size(), kMaxIniValueBytes))));
  // The cut may leave spaces at the end; only spaces go, other blanks stay.
  qsizetype size = value.size();
  while (size > 0 && value[size - 1] == u' ') --size;
  value.truncate(size);
  return value;
}

QString ReadIniString(const QString& file, const QString& section, const QString& key, FileCalls& calls) {
  return IniValue(ReadIniFile(file, calls).value_or(QByteArray()), section, key);
}

qint16 WriteIniStrings(const QString& file, const QString& section, const IniPairs& pairs, FileCalls& calls) {
  if (!KeepsItsBytes(section)) return -1;
  const QByteArray sectionName = Narrow(section);
  // Such names and values would not read back as written, and could break other lines.
  std::vector<std::pair<QByteArray, QByteArray>> stored;
  for (const auto& [key, value] : pairs) {
    QByteArray keyName = Narrow(key);
    QByteArray narrowValue = Narrow(value);
    if (CanBeStored(sectionName, keyName, narrowValue)) stored.emplace_back(std::move(keyName), std::move(narrowValue));
  }
  const qint16 status = static_cast<qsizetype>(stored.size()) == pairs.size() ? 0 : -1;
  if (stored.empty()) return status;

  const std::unique_ptr<LockedFile> locked = LockedFile::Open(file, calls);
  if (!locked) return -1;
  QByteArray text = locked->Bytes();
  for (const auto& [key, value] : stored) SetKey(text, sectionName, key, value);
  // A key that already holds the value leaves the file untouched; a file that would pass the
  // limit is left as it is, so that it stays readable.
  if (text == locked->Bytes()) return status;
  if (text.size() > kMaxIniFileBytes || !Rewrite(*locked, text, sectionName)) return -1;
  return status;
}

qint16 WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value,
                      FileCalls& calls) {
  return WriteIniStrings(file, section, {{key, value}}, calls);
}

}  // namespace glyphmint
