#include "ui/WindowFonts.h"

#include <QFontDatabase>
#include <QSet>
#include <QStringList>
#include <initializer_list>

namespace glyphmint {
namespace {

// A face and the size the window uses it at.
struct Face {
  const char* family;
  double points;
};

// Whether a family of that name is installed, from the database's list of families, read once.
// QFontDatabase::hasFamily would also resolve the name as an alias, but for a missing family
// that search through every installed font took over a millisecond each time; the faces named
// here are therefore listed under the family names that fonts give first.
bool Installed(const char* family) {
  static const QSet<QString> installed = [] {
    const QStringList families = QFontDatabase::families();
    return QSet<QString>(families.begin(), families.end());
  }();
  return installed.contains(QString::fromUtf8(family));
}

// The proportional captions are hinted by the fonts' own instructions whatever the desktop
// asks for: the light hinting most desktops choose runs FreeType's auto-hinter, which reads
// glyphs all over the Japanese font file to find its blue zones and keeps about 1 MiB more of
// the file in memory, for captions that look the same. The result box is hinted vertically
// only: full hinting collapses IPA Gothic's thin underscore to nothing at its size.
constexpr QFont::HintingPreference kCaptionHinting = QFont::PreferFullHinting;

// The first installed of the faces, normal weight, upright and plain. Faces that are not
// installed are never asked for: a missing face sends the font matching through a slow
// fallback search. With none of them installed the first is asked for and the style hint
// decides.
QFont FirstInstalled(std::initializer_list<Face> faces, QFont::StyleHint hint, QFont::HintingPreference hinting) {
  const Face* chosen = faces.begin();
  for (const Face& face : faces) {
    if (Installed(face.family)) {
      chosen = &face;
      break;
    }
  }
  QFont font(QString::fromUtf8(chosen->family));
  font.setPointSizeF(chosen->points);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  font.setStyleHint(hint);
  font.setFixedPitch(hint == QFont::Monospace);
  font.setHintingPreference(hinting);
  return font;
}

}  // namespace

QFont WindowFont() {
  return FirstInstalled({{"ＭＳ Ｐゴシック", 8.25}, {"MS PGothic", 8.25}, {"IPAPGothic", 8.25}, {"Noto Sans CJK JP", 7.5}},
                        QFont::SansSerif, kCaptionHinting);
}

QFont LengthBoxFont() {
  return FirstInstalled(
      {{"ＭＳ Ｐゴシック", 11.25}, {"MS PGothic", 11.25}, {"IPAPGothic", 11.25}, {"Noto Sans CJK JP", 10.5}},
      QFont::SansSerif, kCaptionHinting);
}

QFont ResultBoxFont() {
  // A password is copied by eye: its zero must not look like an O, nor its bar like a grey
  // line. IPA Gothic slashes its zero; without it DejaVu Sans Mono (a dotted zero, a bar on the
  // pixel grid, at the pitch of the Gothic's 14.25 points) comes before Noto Sans Mono CJK,
  // whose zero and O differ by a pixel of width and whose thin bar falls between pixels.
  // Noto's line, 1.45 em high, must fit the box's one visible line at its smaller size.
  return FirstInstalled({{"ＭＳ ゴシック", 14.25},
                         {"MS Gothic", 14.25},
                         {"IPAGothic", 14.25},
                         {"DejaVu Sans Mono", 12},
                         {"Noto Sans Mono CJK JP", 11.25}},
                        QFont::Monospace, QFont::PreferVerticalHinting);
}

QFont MarkFont(QChar mark) {
  const QFont window = WindowFont();
  // The bar reaches from the descender to the ascender, a full em, and is drawn without
  // smoothing: a line narrower than a pixel shows as one whole pixel wide rather than as a
  // grey line across two, wherever it falls on the grid.
  const bool bar = mark == u'｜' || mark == u'|';
  for (const char* family : {"DejaVu Sans", "Noto Sans CJK JP"}) {
    if (Installed(family)) {
      QFont font = window;
      font.setFamily(QString::fromUtf8(family));
      font.setPointSizeF(bar ? 8.25 : 11.25);
      if (bar) font.setStyleStrategy(QFont::NoAntialias);
      return font;
    }
  }
  return window;
}

}  // namespace glyphmint
