#include "ui/WindowLook.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>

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
