#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace glyphmint {

// The text in the 8-bit encoding, the byte marks of NarrowText turned back into their bytes.
QByteArray ToNarrow(const QString& text);

// Text that ToNarrow turns back into exactly these bytes: the bytes decoded, or, when they are
// no text of the 8-bit encoding (a login name in another one), each byte above 127 kept as a
// mark of its own (U+DC80 to U+DCFF), so that two such names stay apart.
QString NarrowText(const QByteArray& bytes);

// Tells a name in the file that is the wanted one, without regard to letter case. Two names of
// ASCII characters only, the usual case, are compared byte by byte; two texts of the 8-bit
// encoding through the full Unicode comparison; a name that is no such text only by its
// bytes, the case of ASCII letters aside.
class SameName {
 public:
  explicit SameName(const QByteArray& wanted);
  bool operator()(QByteArrayView inFile) const;

 private:
  QByteArray narrow_;
  std::optional<QString> wide_;
  bool ascii_;
};

}  // namespace glyphmint
