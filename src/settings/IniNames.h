#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>


namespace glyphmint {

// The text in the 8-bit encoding, the byte marks of NarrowText turned back into their bytes.
QByteArray ToNarrow(const QString& text);

// Text that ToNarrow turns back into exactly these bytes: the bytes decoded, or, when they are
// no text of the 8-bit encoding (a login name in another one), each byte above 127 kept as a
// mark of its own (U+DC80 to U+DCFF), so that two such names stay apart.
QString NarrowText(const QByteArray& bytes);

// Tells a name in the file that is the wanted one: the same bytes, the case of ASCII letters
// aside, as the file format compares names. Letters beyond ASCII are compared exactly:
// "alice" and "Alice", or "k" and the Kelvin sign, are different users on Linux, so their
// sections must stay apart.
class SameName {
 public:
  explicit SameName(const QByteArray& wanted) : wanted_(wanted) {}
  bool operator()(QByteArrayView inFile) const;
  // The exact bytes, letter case included.
  bool Exactly(QByteArrayView inFile) const { return inFile == wanted_; }

 private:
  QByteArray wanted_;
};

}  // namespace glyphmint
