#include "ui/InkLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace glyphmint {
namespace {

// The text as shown: "&x" shows x (underlined), "&&" shows one ampersand.
QString WithoutMnemonic(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown.append(text[i]);
  }
  return shown;
}

// The text with a word joiner (U+2060, drawn as nothing) between the characters of every
// parenthesised group, so that wrapping breaks before "(5～12)" and not inside it.
QString WithGroupsKeptTogether(const QString& text) {
  QString kept;
  int depth = 0;
  for (const QChar c : text) {
    if (depth > 0) kept.append(QChar(0x2060));
    kept.append(c);
    if (c == u'(') ++depth;
    if (c == u')' && depth > 0) --depth;
  }
  return kept;
}

// How far a line's glyphs reach above and below its baseline.
struct Ink {
  qreal above;
  qreal below;
};

// How far the outline of a glyph of the font reaches around its baseline and origin;
// measured once for each font and glyph.
QRectF GlyphBounds(const QRawFont& raw, const QString& fontKey, quint32 glyph) {
  static QHash<QString, QRectF> known;
  const QString key = fontKey + QChar(0) + QString::number(glyph);
  auto found = known.constFind(key);
  if (found == known.cend()) found = known.insert(key, raw.pathForGlyph(glyph).boundingRect());
  return *found;
}

// The ink of a caption from its glyphs' outlines: its own glyphs, with a kanji's if asked
// for (so that captions with and without kanji share one baseline), and an access key's
// underline.
Ink InkOf(const QFont& font, const QString& shown, bool underlined, bool withKanji = true) {
  static QHash<QString, Ink> known;
  const QString fontKey = font.key();
  const QString key = fontKey + QChar(underlined ? u'_' : u' ') + QChar(withKanji ? u'k' : u' ') + shown;
  if (const auto found = known.constFind(key); found != known.cend()) return *found;
  const QRawFont raw = QRawFont::fromFont(font);
  qreal above = 0;
  qreal below = 0;
  for (const quint32 glyph : raw.glyphIndexesForString(withKanji ? shown + QStringLiteral("字") : shown)) {
    const QRectF bounds = GlyphBounds(raw, fontKey, glyph);
    if (bounds.isEmpty()) continue;  // a space
    above = std::max(above, -bounds.top());
    below = std::max(below, bounds.bottom());
  }
  if (underlined) {
    const QFontMetricsF fm(font);
    below = std::max(below, fm.underlinePos() + fm.lineWidth());
  }
  const Ink ink{above, below};
  known.insert(key, ink);
  return ink;
}

}  // namespace

// The full-width forms are U+FF01 to U+FF5E. A face chosen for its marks draws them itself
// rather than leaving them to a fallback face at its size.
QString InFormsOfTheFace(const QFont& font, const QString& text) {
  auto fullWidth = [](QChar c) { return c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E; };
  if (std::none_of(text.begin(), text.end(), fullWidth)) return text;
  static QHash<QString, bool> lacks;  // by font and full-width form
  QString shown = text;
  for (QChar& c : shown) {
    if (!fullWidth(c)) continue;
    const QChar half(c.unicode() - 0xFEE0);
    const QString key = font.key() + c;
    auto found = lacks.constFind(key);
    if (found == lacks.cend()) {
      const QRawFont raw = QRawFont::fromFont(font);
      found = lacks.insert(key, !raw.supportsCharacter(c) && raw.supportsCharacter(half));
    }
    if (*found) c = half;
  }
  return shown;
}

void DrawTextByInk(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                   const QString& given, QPalette::ColorRole textRole) {
  if (given.isEmpty()) return;
  const QFont& font = painter->font();
  const QString text = InFormsOfTheFace(font, given);
  const QFontMetricsF fm(font, painter->device());
  const bool mnemonic = (flags & Qt::TextShowMnemonic) != 0;
  const QString shown = mnemonic ? WithoutMnemonic(text) : text;
  const bool underlined = mnemonic && (flags & Qt::TextHideMnemonic) == 0 && shown != text;
  const Ink ink = InkOf(font, QString(shown).replace(u'\n', u' '), underlined);

  // The lines: the text's own lines, each wrapped at the rectangle's width if asked for.
  std::vector<QString> lines;
  const bool wrap = (flags & Qt::TextWordWrap) != 0;
  const bool laidOut = wrap || shown.contains(u'\n');
  if (laidOut) {
    QString kept = wrap ? WithGroupsKeptTogether(shown) : shown;
    kept.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(kept, font, painter->device());
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(rect.width());
      lines.push_back(kept.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
    }
    layout.endLayout();
  } else {
    lines.push_back(text);
  }

  const qreal pitch = std::min(fm.lineSpacing(), ink.above + ink.below);
  const qreal height = ink.above + ink.below + pitch * static_cast<qreal>(lines.size() - 1);
  // Centred, or at the top or bottom with up to a pixel of room (hinting moves an edge of a
  // glyph to the pixel grid).
  const qreal room = (rect.height() - height) / 2;
  qreal top = rect.top() + room;
  if ((flags & Qt::AlignTop) != 0) {
    top = rect.top() + std::clamp(room, 0.0, 1.0);
  } else if ((flags & Qt::AlignBottom) != 0) {
    top = rect.bottom() + 1 - height - std::clamp(room, 0.0, 1.0);
  }
  // The caption's own glyphs are never cut at the rectangle's top or bottom, wherever the
  // shared baseline would put them: a mark in a face of its own (WindowFonts.h) may reach
  // above that face's kanji.
  const Ink own = InkOf(font, QString(shown).replace(u'\n', u' '), underlined, false);
  const qreal edge = std::clamp(rect.height() - own.above - own.below, 0.0, 2.0) / 2;  // for hinting's moves
  const qreal lastBaseline = top + ink.above + pitch * static_cast<qreal>(lines.size() - 1);
  top -= std::max(0.0, lastBaseline + own.below - (rect.bottom() + 1 - edge));
  top += std::max(0.0, rect.top() + edge - (top + ink.above - own.above));
  // Each line is drawn top-aligned in a rectangle whose top lies the font's ascent above the
  // line's baseline, which falls on a whole pixel of the device; the widget's own bounds
  // clip it, not the rectangle. Lines laid out here show no access key's underline.
  const int dropped = Qt::AlignVertical_Mask | Qt::TextWordWrap |
                      (laidOut ? Qt::TextShowMnemonic | Qt::TextHideMnemonic : 0);
  const int lineFlags = (flags & ~dropped) | Qt::AlignTop | Qt::TextDontClip;
  const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
  const QPen pen = painter->pen();
  if (textRole != QPalette::NoRole) {
    painter->setPen(QPen(palette.brush(enabled ? QPalette::Normal : QPalette::Disabled, textRole), pen.widthF()));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const qreal baseline = std::round((top + ink.above + pitch * static_cast<qreal>(i)) * ratio) / ratio;
    painter->drawText(QRectF(rect.left(), baseline - fm.ascent(), rect.width(), fm.height()), lineFlags, lines[i]);
  }
  painter->setPen(pen);
}

}  // namespace glyphmint
