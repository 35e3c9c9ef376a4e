#include "ui/WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOption>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ui/InkLayout.h"
#include "ui/WindowFonts.h"

namespace glyphmint {
namespace {

// How far below a group box's top its frame line runs.
constexpr int kGroupLineDrop = 4;

// The contrast of two colours as WCAG 2.1 measures it, from 1 (the same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour nearest to `from` on the way to `to`, in sixteenths, that stands at least 3:1
// against each ground: what a line or a mark that the user must see needs (WCAG 2.1's contrast
// for things other than text). `to` is the text's colour, which stands out from its ground.
QColor ShownAgainst(std::initializer_list<QColor> grounds, const QColor& from, const QColor& to) {
  for (int part = 0; part < 16; ++part) {
    const QColor mixed((from.red() * (16 - part) + to.red() * part) / 16, (from.green() * (16 - part) + to.green() * part) / 16,
                       (from.blue() * (16 - part) + to.blue() * part) / 16);
    if (std::all_of(grounds.begin(), grounds.end(), [&](const QColor& g) { return Contrast(mixed, g) >= 3.0; })) {
      return mixed;
    }
  }
  return to;
}

// The frames' and edges' colour: the palest step from the window's colour towards its text's
// that shows against the window, on light and dark palettes alike.
QColor EdgeColour(const QPalette& palette) {
  return ShownAgainst({palette.window().color()}, palette.window().color(), palette.windowText().color());
}

// The focus's colour: the palette's highlight, or where that is too near the window's colour
// (dark themes' deep blues on dark grey) the nearest step from it towards the text's colour
// that shows against the window.
// A highlight without a hue of its own (a high-contrast theme's, or one of the window's colour)
// would step to the edges' grey, and a focused text box would look like the others: then the
// focus takes the text's colour.
QColor FocusColour(const QPalette& palette) {
  const QColor stepped = ShownAgainst({palette.window().color()}, palette.highlight().color(), palette.windowText().color());
  const QColor edge = EdgeColour(palette);
  const int dr = stepped.red() - edge.red();
  const int dg = stepped.green() - edge.green();
  const int db = stepped.blue() - edge.blue();
  return dr * dr + dg * dg + db * db < 48 * 48 ? palette.windowText().color() : stepped;
}

// A push button's focus frame lies inside its face, which dark themes draw lighter than the
// window: Fusion lightens a dark button's colour, tints the default button with the highlight
// and runs a gradient from a touch darker up to a quarter lighter. The frame stands out from
// the window and from the face's lightest and darkest parts, stepped towards the button's text.
QColor FocusColourOnFace(const QPalette& palette) {
  const QColor face = palette.button().color();
  return ShownAgainst({palette.window().color(), face.darker(106), face.lighter(150)}, palette.highlight().color(),
                      palette.buttonText().color());
}

// A frame one logical pixel wide along the inside of the rectangle that shows whole at every
// scale. A line drawn on the rectangle's edge lies half outside it, and at 1.25 or 1.5 times the
// size that half can be all the line has on the pixel grid, which the control's own area then
// cuts away. Here each side is filled from half a pixel outside the rectangle to one pixel
// inside: every device pixel that the control paints along its edge, at least one deep, belongs
// to the frame.
void DrawWholeFrame(QPainter* painter, const QRect& rect, const QColor& colour) {
  const QRectF r(rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(QRectF(r.left() - 0.5, r.top() - 0.5, r.width() + 1, 1.5), colour);
  painter->fillRect(QRectF(r.left() - 0.5, r.bottom() - 1, r.width() + 1, 1.5), colour);
  painter->fillRect(QRectF(r.left() - 0.5, r.top() - 0.5, 1.5, r.height() + 1), colour);
  painter->fillRect(QRectF(r.right() - 1, r.top() - 0.5, 1.5, r.height() + 1), colour);
  painter->restore();
}

// A text box's frame: the edge colour, or while the box has the focus the focus colour two
// pixels deep, the frame and the pixel inside it.
void DrawBoxFrame(QPainter* painter, const QStyleOption* option) {
  if ((option->state & QStyle::State_HasFocus) != 0) {
    const QColor focus = FocusColour(option->palette);
    DrawWholeFrame(painter, option->rect, focus);
    DrawWholeFrame(painter, option->rect.adjusted(1, 1, -1, -1), focus);
  } else {
    DrawWholeFrame(painter, option->rect, EdgeColour(option->palette));
  }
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

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    switch (element) {
      case PE_Frame:  // the result box's
        DrawBoxFrame(painter, option);
        return;
      case PE_FrameGroupBox:
        DrawWholeFrame(painter, option->rect, EdgeColour(option->palette));
        return;
      case PE_IndicatorCheckBox:
        // Fusion's outline is the window's colour darkened, faint on a light window and black
        // on a black one: the squares would not show where they are. Their edge is redrawn.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        DrawWholeFrame(painter, option->rect, EdgeColour(option->palette));
        return;
      case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        DrawBoxFrame(painter, option);
        return;
      case PE_FrameFocusRect:
        // Fusion shows the focus only after a key has moved it, in a blend of the highlight
        // that dark themes leave near the window's colour. The focus shows here however it
        // came, as a plain frame in the focus colour.
        DrawWholeFrame(painter, option->rect, FocusColour(option->palette));
        return;
      default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    // A push button with the focus shows it inside its face, as a check box around its caption.
    if (element == CE_PushButton && (option->state & State_HasFocus) != 0) {
      DrawWholeFrame(painter, subElementRect(SE_PushButtonFocusRect, option, widget), FocusColourOnFace(option->palette));
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    // Fusion shows a combo box's focus only after a key has moved it, as a faint frame inside
    // its field. It shows here however it came, as a text box's does: the box's frame in the
    // focus colour, two pixels deep.
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control == CC_ComboBox && combo != nullptr && (combo->state & State_HasFocus) != 0) {
      QStyleOptionComboBox plain = *combo;
      plain.state &= ~State_HasFocus;
      QProxyStyle::drawComplexControl(control, &plain, painter, widget);
      DrawBoxFrame(painter, option);
      return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    // A group box's line runs where Fusion's drawn frame has it, below the room of a title.
    if (control == CC_GroupBox && part == SC_GroupBoxFrame) return rect.adjusted(0, kGroupLineDrop, 0, 0);
    return rect;
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    QSize size = contents;
    // A check box measures its caption as the caption is drawn (InkLayout.h).
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type == CT_CheckBox && button != nullptr && widget != nullptr) {
      const QString shown = InFormsOfTheFace(widget->font(), button->text);
      if (shown != button->text) {
        const QFontMetrics fm(widget->font());
        size.rwidth() += fm.size(Qt::TextShowMnemonic, shown).width() - fm.size(Qt::TextShowMnemonic, button->text).width();
      }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // With every button of a box in one role this keeps them in the order they were added.
    if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    DrawTextByInk(painter, rect, flags, palette, enabled, text, textRole);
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

void ApplyWindowLook(QWidget* window) {
  window->setStyle(WindowStyle());
  for (QWidget* w : window->findChildren<QWidget*>()) w->setStyle(WindowStyle());
  window->setFont(WindowFont());
}

void LetFrameStopAtTitle(QWidget* group, const QCheckBox* title) {
  QStyleOptionButton option;
  option.initFrom(title);
  option.text = title->text();
  const QRect contents = title->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, title);
  const int captionEnd = contents.left() + title->fontMetrics().size(Qt::TextShowMnemonic, title->text()).width();
  // From two pixels before the square to two past the caption, as a group box leaves room
  // around a title of its own.
  const QRect behind = QRect(title->pos(), QSize(std::min(captionEnd + 2, title->width()), title->height()))
                           .adjusted(-2, 0, 0, 0)
                           .translated(-group->pos());
  group->setMask(QRegion(group->rect()) - QRegion(behind));
}

}  // namespace glyphmint
