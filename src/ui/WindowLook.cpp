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

#include "ui/InkLayout.h"
#include "ui/WindowFonts.h"

namespace glyphmint {
namespace {

// How far below a group box's top its frame line runs.
constexpr int kGroupLineDrop = 4;

// A frame one pixel wide along the inside of the rectangle, a quarter of the way from the
// window's colour to its text's (so that it shows on light and dark palettes alike), that
// shows whole at every scale. A line drawn on the rectangle's edge lies half
// outside it, and at 1.25 or 1.5 times the size that half can be all the line has on the
// pixel grid, which the control's own area then cuts away. Here each side is filled from half
// a pixel outside the rectangle to one pixel inside: every device pixel that the control
// paints along its edge, at least one deep, belongs to the frame.
void DrawWholeFrame(QPainter* painter, const QRect& rect, const QPalette& palette) {
  const QRectF r(rect);
  const QColor ground = palette.window().color();
  const QColor text = palette.windowText().color();
  const QColor colour((3 * ground.red() + text.red()) / 4, (3 * ground.green() + text.green()) / 4,
                      (3 * ground.blue() + text.blue()) / 4);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(QRectF(r.left() - 0.5, r.top() - 0.5, r.width() + 1, 1.5), colour);
  painter->fillRect(QRectF(r.left() - 0.5, r.bottom() - 1, r.width() + 1, 1.5), colour);
  painter->fillRect(QRectF(r.left() - 0.5, r.top() - 0.5, 1.5, r.height() + 1), colour);
  painter->fillRect(QRectF(r.right() - 1, r.top() - 0.5, 1.5, r.height() + 1), colour);
  painter->restore();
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
      case PE_FrameGroupBox:
        DrawWholeFrame(painter, option->rect, option->palette);
        return;
      case PE_IndicatorCheckBox:
      case PE_FrameLineEdit:
        // Fusion's outline is the window's colour darkened, which a black or near-black window
        // leaves black: these boxes would not show where they are. Their edge is redrawn over it.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        DrawWholeFrame(painter, option->rect, option->palette);
        return;
      default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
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
