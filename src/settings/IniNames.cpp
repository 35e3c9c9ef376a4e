#include "settings/IniNames.h"

#include <QStringDecoder>

#include <optional>

namespace glyphmint {
namespace {

// Characters that stand for bytes that are no text of the 8-bit encoding (NarrowText).
constexpr char16_t kFirstByteMark = 0xDC80;
constexpr char16_t kLastByteMark = 0xDCFF;

// The bytes as text; nothing when they are no text of the 8-bit encoding.
std::optional<QString> Decoded(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool SameBytesButAsciiCase(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

QByteArray ToNarrow(const QString& text) {
  QByteArray bytes;
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < kFirstByteMark || c > kLastByteMark || (i > 0 && text[i - 1].isHighSurrogate())) continue;
    bytes += QStringView(text).sliced(run, i - run).toLocal8Bit();
    bytes += static_cast<char>(c - 0xDC00);
    run = i + 1;
  }
  return run == 0 ? text.toLocal8Bit() : bytes + QStringView(text).sliced(run).toLocal8Bit();
}

bool SameName::operator()(QByteArrayView inFile) const { return SameBytesButAsciiCase(inFile, wanted_); }

QString NarrowText(const QByteArray& bytes) {
  if (const std::optional<QString> text = Decoded(bytes)) return *text;
  QString text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x80 ? QChar(byte) : QChar(static_cast<char16_t>(0xDC00 + byte));
  }
  return text;
}

}  // namespace glyphmint
