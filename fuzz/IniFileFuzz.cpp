// Fuzzes the profile-file reader and writer on arbitrary files.
//
// Input: five strings (section, key, value, then a second section and key), each ended by a
// backslash and a character other than a backslash ("\\\\" stands for one backslash), and then
// the bytes of the file. The target writes the file, reads both keys, writes the first key and
// reads both again, and aborts when one of these does not hold:
// - a value read is never longer than 254 characters;
// - a write of a name and value that can be stored succeeds, and the value then reads back
//   as stored: cut at its first NUL, without blanks around it, cut at 254 bytes (a section's
//   name that would lose bytes so, blanks around it or a NUL, is no other section's: writes
//   to it fail);
// - a failed write leaves the file exactly as it was;
// - any other key, in any section, reads as it did before the write;
// - writing the first key and the second key's name into the first section in one call leaves
//   the same bytes and status as the two writes one after the other.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/IniFile.h"

namespace {

using glyphmint::kMaxIniValueBytes;
using glyphmint::ReadIniString;
using glyphmint::TrimAtNull;
using glyphmint::WriteIniString;
using glyphmint::WriteIniStrings;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// A name or value as the file holds it: up to its first NUL, 8-bit, no blanks around it.
QByteArray Stored(const QString& text) {
  QByteArray bytes = TrimAtNull(text).toLocal8Bit();
  qsizetype begin = 0;
  qsizetype end = bytes.size();
  while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\t')) ++begin;
  while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
  return bytes.sliced(begin, end - begin);
}

// Whether a section's name is stored as it is given: not cut at a NUL, no blanks around it.
bool KeepsItsBytes(const QString& section) { return Stored(section) == section.toLocal8Bit(); }

bool CanBeStored(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  for (const QByteArray* text : {&section, &key, &value}) {
    if (text->contains('\r') || text->contains('\n')) return false;
  }
  return !key.contains('=') && !key.startsWith('[');
}

// What a read gives after the value was written.
QString ReadBack(const QByteArray& stored) {
  QString value = TrimAtNull(QString::fromLocal8Bit(stored.first(qMin(stored.size(), kMaxIniValueBytes))));
  while (value.endsWith(u' ')) value.chop(1);
  return value;
}

// Whether two names may lead to the same section or key: the same bytes, the case of ASCII
// letters aside.
bool SameName(const QString& a, const QString& b) {
  const QByteArray x = Stored(a);
  const QByteArray y = Stored(b);
  if (x.size() != y.size()) return false;
  for (qsizetype i = 0; i < x.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(x[i]) != lower(y[i])) return false;
  }
  return true;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  Check(file.open(QIODevice::ReadOnly), "the file can be read");
  return file.readAll();
}

void Put(const QString& path, const std::string& content) {
  QFile file(path);
  Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file can be made");
  file.write(content.data(), static_cast<qint64>(content.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  static const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  static const QString byKeys = dir.filePath(QStringLiteral("by-keys.ini"));

  FuzzedDataProvider input(data, size);
  const auto next = [&input] { return QString::fromLocal8Bit(input.ConsumeRandomLengthString(300)); };
  const QString section = next();
  const QString key = next();
  const QString value = next();
  const QString otherSection = next();
  const QString otherKey = next();
  const std::string content = input.ConsumeRemainingBytesAsString();

  Put(byKeys, content);
  const qint16 first = WriteIniString(byKeys, section, key, value);
  const qint16 second = WriteIniString(byKeys, section, otherKey, value);
  const QByteArray keyByKey = Contents(byKeys);
  Put(byKeys, content);
  const qint16 both = WriteIniStrings(byKeys, section, {{key, value}, {otherKey, value}});
  Check(both == (first == 0 && second == 0 ? 0 : -1), "one write of two keys reports as the two writes");
  Check(Contents(byKeys) == keyByKey, "one write of two keys leaves the bytes of the two writes");

  Put(path, content);
  const QString before = ReadIniString(path, section, key);
  const QString otherBefore = ReadIniString(path, otherSection, otherKey);
  Check(before.size() <= kMaxIniValueBytes && otherBefore.size() <= kMaxIniValueBytes, "reads are cut at 254");
  const QByteArray old = Contents(path);

  const qint16 status = WriteIniString(path, section, key, value);
  const QByteArray storedValue = Stored(value);
  if (KeepsItsBytes(section) && CanBeStored(Stored(section), Stored(key), storedValue)) {
    Check(status == 0, "a storable write succeeds");
  }
  if (status != 0) {
    Check(status == -1, "a failed write gives -1");
    Check(Contents(path) == old, "a failed write leaves the file as it was");
    return 0;
  }
  Check(ReadIniString(path, section, key) == ReadBack(storedValue), "the written value reads back");
  if (!(SameName(section, otherSection) && SameName(key, otherKey))) {
    Check(ReadIniString(path, otherSection, otherKey) == otherBefore, "other keys are kept");
  }
  return 0;
}
