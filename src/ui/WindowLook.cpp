#include "ui/WindowLook.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <qdrawutil.h>

#include "ui/InkLayout.h"
#include "ui/WindowFonts.h"

namespace glyphmint {
namespace {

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

}  // namespace glyphmint
