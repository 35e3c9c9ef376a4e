#include "settings/IniFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace glyphmint {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView TrimBlanks(QByteArrayView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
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

struct Line {
  qsizetype begin;  // first byte
  qsizetype end;    // end of the content, before the line's CR LF (or LF)
  qsizetype next;   // first byte of the following line, or the end of the file
};

Line LineAt(const QByteArray& text, qsizetype begin) {
  const qsizetype lf = text.indexOf('\n', begin);
  if (lf < 0) return {begin, text.size(), text.size()};
  const qsizetype end = (lf > begin && text[lf - 1] == '\r') ? lf - 1 : lf;
  return {begin, end, lf + 1};
}

struct ParsedLine {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  QByteArrayView name;
  QByteArrayView value;  // keys only
};

ParsedLine Parse(QByteArrayView content) {
  const QByteArrayView line = TrimBlanks(content);
  if (line.startsWith('[')) {
    // Everything up to the last "]" names the section; a line that opens a section always
    // ends the one before it, even when its "]" is missing.
    QByteArrayView inner = line.sliced(1);
    const qsizetype close = inner.lastIndexOf(']');
    if (close >= 0) inner = inner.first(close);
    return {ParsedLine::kSection, TrimBlanks(inner), {}};
  }
  const qsizetype eq = line.indexOf('=');
  if (eq < 0) return {};
  return {ParsedLine::kKey, TrimBlanks(line.first(eq)), TrimBlanks(line.sliced(eq + 1))};
}

bool SameName(QByteArrayView inFile, const QString& wanted) {
  return QString::fromLocal8Bit(inFile).compare(wanted, Qt::CaseInsensitive) == 0;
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

KeyPlace FindKey(const QByteArray& text, const QString& section, const QString& key) {
  KeyPlace place;
  // An editor may have put a UTF-8 byte order mark in front of the first line.
  const qsizetype start = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  bool inSection = false;
  for (qsizetype begin = start; begin < text.size();) {
    const Line line = LineAt(text, begin);
    const ParsedLine parsed = Parse(QByteArrayView(text).sliced(line.begin, line.end - line.begin));
    if (parsed.kind == ParsedLine::kSection) {
      if (inSection) break;
      if (SameName(parsed.name, section)) {
        inSection = true;
        place.sectionFound = true;
        place.insertAt = line.next;
      }
    } else if (inSection && parsed.kind == ParsedLine::kKey) {
      if (SameName(parsed.name, key)) {
        place.lineBegin = line.begin;
        place.lineNext = line.next;
        place.name = parsed.name;
        place.value = parsed.value;
        break;
      }
      place.insertAt = line.next;
    }
    begin = line.next;
  }
  return place;
}

// Puts text in place of the file: a temporary file in the same folder, flushed to disk, then
// renamed over the old one. Only where the folder refuses new files is the old file itself
// rewritten. On failure the temporary file is removed and the old file stays as it was.
bool SaveFile(const QString& path, const QByteArray& text) {
  QSaveFile file(path);
  file.setDirectWriteFallback(true);
  // Unbuffered, so that a short write (a full disk) shows here: commit() does not look at
  // errors of the flush it makes itself, and would put a truncated file in place.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  if (file.write(text) != text.size() || file.error() != QFileDevice::NoError) return false;
  return file.commit();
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
  const KeyPlace place =
      FindKey(*text, QString::fromLocal8Bit(Narrow(section)), QString::fromLocal8Bit(Narrow(key)));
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
  const KeyPlace place =
      FindKey(*old, QString::fromLocal8Bit(sectionName), QString::fromLocal8Bit(keyName));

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
  return SaveFile(file, text) ? 0 : -1;
}

}  // namespace glyphmint
