#include "settings/IniFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "settings/FileReplace.h"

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
QByteArray Narrow(const QString& text) { return TrimBlanks(TrimAtNull(text).toLocal8Bit()).toByteArray(); }

bool HasLineBreak(QByteArrayView text) { return text.contains('\r') || text.contains('\n'); }

// The file's bytes; empty when it does not exist; nothing when it cannot be used: not a
// regular file (a directory, a device, a pipe), unreadable, or too large.
std::optional<QByteArray> LoadFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QByteArray();
  if (!info.isFile() || info.size() > kMaxIniFileBytes) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Read by the file's size, not by the limit, which would reserve the whole limit each time;
  // the size is checked again in case the file grew meanwhile.
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxIniFileBytes) return std::nullopt;
  return bytes;
}

bool IsAscii(QByteArrayView text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Tells a name in the file that is the wanted one, without regard to letter case. Two names of
// ASCII characters only, the usual case, are compared byte by byte; any other pair goes
// through the full Unicode comparison.
class SameName {
 public:
  explicit SameName(const QByteArray& wanted)
      : narrow_(wanted), wide_(QString::fromLocal8Bit(wanted)), ascii_(IsAscii(wanted)) {}

  bool operator()(QByteArrayView inFile) const {
    if (ascii_ && IsAscii(inFile)) {
      return inFile.size() == narrow_.size() && inFile.compare(narrow_, Qt::CaseInsensitive) == 0;
    }
    return QString::fromLocal8Bit(inFile).compare(wide_, Qt::CaseInsensitive) == 0;
  }

 private:
  QByteArray narrow_;
  QString wide_;
  bool ascii_;
};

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
KeyPlace FindKey(QByteArrayView text, const QByteArray& section, const QByteArray& key) {
  const SameName isSection(section);
  const SameName isKey(key);
  KeyPlace place;
  const qsizetype size = text.size();
  // An editor may have put a UTF-8 byte order mark in front of the first line.
  qsizetype begin = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  bool inSection = false;
  while (begin < size) {
    qsizetype end = begin;
    while (end < size && text[end] != '\n') ++end;
    const qsizetype next = end < size ? end + 1 : end;
    // The line's content, without its CR LF (or LF) and the blanks around it.
    if (end > begin && text[end - 1] == '\r') --end;
    qsizetype first = begin;
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    const qsizetype lineBegin = begin;
    begin = next;

    if (first < end && text[first] == '[') {
      // A line that opens a section always ends the one before it. Everything up to its last
      // "]" (or to its end, when there is none) names the section.
      if (inSection) break;
      qsizetype close = end - 1;
      while (close > first && text[close] != ']') --close;
      const qsizetype nameEnd = close > first ? close : end;
      if (isSection(TrimBlanks(text.sliced(first + 1, nameEnd - first - 1)))) {
        inSection = true;
        place.sectionFound = true;
        place.insertAt = next;
      }
      continue;
    }
    if (!inSection) continue;
    qsizetype eq = first;
    while (eq < end && text[eq] != '=') ++eq;
    if (eq == end) continue;  // blank lines and other lines belong to no key
    const QByteArrayView name = TrimBlanks(text.sliced(first, eq - first));
    if (isKey(name)) {
      place.lineBegin = lineBegin;
      place.lineNext = next;
      place.name = name;
      place.value = TrimBlanks(text.sliced(eq + 1, end - eq - 1));
      break;
    }
    place.insertAt = next;
  }
  return place;
}

// Text ending at a line end, so that what follows starts a line of its own.
void EndLine(QByteArray& text) {
  if (!text.isEmpty() && !text.endsWith('\n')) text += "\r\n";
}

}  // namespace

QString TrimAtNull(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

QString ReadIniString(const QString& file, const QString& section, const QString& key) {
  const std::optional<QByteArray> text = LoadFile(file);
  if (!text) return {};
  const KeyPlace place = FindKey(*text, Narrow(section), Narrow(key));
  if (place.lineBegin < 0 || place.value.isEmpty()) return {};

  QString value = TrimAtNull(QString::fromLocal8Bit(place.value.first(qMin(place.value.size(), kMaxIniValueBytes))));
  // The cut may leave spaces at the end; only spaces go, other blanks stay.
  qsizetype size = value.size();
  while (size > 0 && value[size - 1] == u' ') --size;
  value.truncate(size);
  return value;
}

qint16 WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value) {
  const QByteArray sectionName = Narrow(section);
  const QByteArray keyName = Narrow(key);
  const QByteArray narrowValue = Narrow(value);
  // Such names and values would not read back as written, and could break other lines.
  if (HasLineBreak(sectionName) || HasLineBreak(keyName) || HasLineBreak(narrowValue) || keyName.contains('=') ||
      keyName.startsWith('[')) {
    return -1;
  }

  const std::optional<QByteArray> old = LoadFile(file);
  if (!old) return -1;
  const KeyPlace place = FindKey(*old, sectionName, keyName);

  QByteArray text;
  if (place.lineBegin >= 0) {
    // The key keeps its line and the file's spelling of its name.
    text = old->first(place.lineBegin);
    text += place.name;
    text += '=' + narrowValue + "\r\n";
    text += old->sliced(place.lineNext);
  } else if (place.sectionFound) {
    text = old->first(place.insertAt);
    EndLine(text);
    text += keyName + '=' + narrowValue + "\r\n";
    text += old->sliced(place.insertAt);
  } else {
    text = *old;
    EndLine(text);
    text += '[' + sectionName + "]\r\n" + keyName + '=' + narrowValue + "\r\n";
  }
  // A key that already holds the value leaves the file untouched.
  if (text == *old) return 0;
  return ReplaceFile(file, *old, text) ? 0 : -1;
}

}  // namespace glyphmint
