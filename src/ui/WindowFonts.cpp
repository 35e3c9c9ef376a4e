#include "ui/WindowFonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QHash>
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

// The name under which the font database lists the installed family that fontconfig knows
// as `family`, or an empty text when no installed font has a family of that name. A font names
// its family in several languages (IPA P Gothic also as "IPA Pゴシック") and the database lists
// each family once, under the name in the locale's language where the font has one: under a
// Japanese locale "IPAPGothic" is not in its list. Fontconfig finds a font by any of its names;
// of the names of the fonts it finds, the one the database lists is the name to ask for.
// QFontDatabase::hasFamily resolves only aliases of the configuration, not a font's other
// names, and for a missing family that search took over a millisecond each time.
QString ListedName(const char* family) {
  static const QSet<QString> listed = [] {
    const QStringList families = QFontDatabase::families();
    return QSet<QString>(families.begin(), families.end());
  }();
  static QHash<QByteArray, QString> known;
  const auto found = known.constFind(family);
  if (found != known.constEnd()) return *found;
  QString name;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  for (int i = 0; fonts != nullptr && i < fonts->nfont && name.isEmpty(); ++i) {
    FcChar8* each = nullptr;
    for (int n = 0; name.isEmpty() && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &each) == FcResultMatch; ++n) {
      const QString candidate = QString::fromUtf8(reinterpret_cast<const char*>(each));
      if (listed.contains(candidate)) name = candidate;
    }
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  known.insert(family, name);
  return name;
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
  QString family = QString::fromUtf8(chosen->family);
  for (const Face& face : faces) {
    const QString listed = ListedName(face.family);
    if (!listed.isEmpty()) {
      chosen = &face;
      family = listed;
      break;
    }
  }
  QFont font(family);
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
    const QString listed = ListedName(family);
    if (!listed.isEmpty()) {
      QFont font = window;
      font.setFamily(listed);
      font.setPointSizeF(bar ? 8.25 : 11.25);
      if (bar) font.setStyleStrategy(QFont::NoAntialias);
      return font;
    }
  }
  return window;
}

}  // namespace glyphmint
