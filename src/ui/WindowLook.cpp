#include "ui/WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImageReader>
#include <QHash>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QRawFont>
#include <QShortcutEvent>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextLayout>
#include <qdrawutil.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace glyphmint {
namespace {

QString U8(const char* text) { return QString::fromUtf8(text); }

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
  return installed.contains(U8(family));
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
  QFont font(U8(chosen->family));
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

// The ink of a caption from its glyphs' outlines: its own glyphs and a kanji's (so that
// captions with and without kanji share one baseline), and an access key's underline.
Ink InkOf(const QFont& font, const QString& shown, bool underlined) {
  static QHash<QString, Ink> known;
  const QString fontKey = font.key();
  const QString key = fontKey + QChar(underlined ? u'_' : u' ') + shown;
  if (const auto found = known.constFind(key); found != known.cend()) return *found;
  const QRawFont raw = QRawFont::fromFont(font);
  qreal above = 0;
  qreal below = 0;
  for (const quint32 glyph : raw.glyphIndexesForString(shown + QStringLiteral("字"))) {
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

class Style final : public QProxyStyle {
 public:
  Style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
      case PM_CheckBoxLabelSpacing:
        return 3;  // the narrow mark boxes need the room for their captions
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
        // The square fits its box whole: the window's check boxes are 12 pixels high.
        return widget != nullptr && widget->height() > 0 ? std::min(value, widget->height()) : value;
      default:
        return value;
    }
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // With every button of a box in one role this keeps them in the order they were added.
    if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  // Fusion draws a group box's frame from an image that it reads by name, and an image read
  // by name is offered to every image format plugin first: the window's first paint loaded
  // the SVG, GIF, ICO and JPEG plugins. Here the same image is read as the PNG it is and
  // drawn where Fusion draws it.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameGroupBox) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    static const QPixmap image = [] {
      QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
      reader.setAutoDetectImageFormat(false);
      return QPixmap::fromImage(reader.read());
    }();
    constexpr int kTitleGap = 3;  // Fusion's room below a group box's title
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const int top = box != nullptr && !box->isCheckable() && box->title().isEmpty()
                        ? kTitleGap
                        : std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height()) +
                              kTitleGap;
    qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), image);
  }

  // Captions are placed by the ink of their glyphs rather than by the font's ascent and
  // descent. Those are the same for the IPA faces, but Noto Sans CJK reserves room for the
  // tallest glyphs of every script it covers, about 1.45 em a line, which Qt's own placement
  // pushes out of a 12-pixel check box or a two-line label. Wrapped lines follow each other
  // at the font's line spacing or the ink's height, whichever is less.
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    if (text.isEmpty()) return;
    const QFont& font = painter->font();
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
};

// Clicks a button when its access key is pressed, at once.
class ClickAtOnce final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !button->isEnabled()) return false;
    button->click();
    return true;
  }
};

}  // namespace

QStyle* WindowStyle() {
  static Style* style = [] {
    auto* s = new Style;
    s->setParent(qApp);  // ends with the application
    return s;
  }();
  return style;
}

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
  // Noto's line, 1.45 em high, must fit the box's one visible line at its smaller size.
  return FirstInstalled(
      {{"ＭＳ ゴシック", 14.25}, {"MS Gothic", 14.25}, {"IPAGothic", 14.25}, {"Noto Sans Mono CJK JP", 11.25}},
      QFont::Monospace, QFont::PreferVerticalHinting);
}

QFont TildeFont() {
  const QFont window = WindowFont();
  for (const char* family : {"DejaVu Sans", "Noto Sans CJK JP"}) {
    if (Installed(family)) {
      QFont font = window;
      font.setFamily(U8(family));
      font.setPointSizeF(11.25);
      return font;
    }
  }
  return window;
}

void ApplyWindowLook(QWidget* window) {
  window->setStyle(WindowStyle());
  for (QWidget* w : window->findChildren<QWidget*>()) w->setStyle(WindowStyle());
  window->setFont(WindowFont());
}

void ClickAtOnceOnAccessKey(QAbstractButton* button) {
  static ClickAtOnce* filter = new ClickAtOnce(qApp);
  button->installEventFilter(filter);
}

}  // namespace glyphmint
