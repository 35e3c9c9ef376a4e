#include "ui/AppIcon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

// The icon images live in a static library's resource object, which the linker would drop
// because no code names it; registering them by name keeps them in every program.
static void RegisterIconResources() { Q_INIT_RESOURCE(icons); }

namespace glyphmint {
namespace {

// The drawn 16 x 16 and 32 x 32 images at their own sizes, every other size drawn from the
// scalable image at that size (through Qt's SVG image plugin; without it, the nearest drawn
// image scaled). Qt's own icon engines keep either one drawn image per state (the SVG
// engine) or only scale the drawn images (the pixmap engine).
class KeyIconEngine final : public QIconEngine {
 public:
  KeyIconEngine() : small_(Read(":/icons/glyphmint-16.png", "png")), large_(Read(":/icons/glyphmint-32.png", "png")) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (size == small_.size()) return small_;
    if (size == large_.size()) return large_;
    const QPixmap drawn = Read(":/icons/glyphmint.svg", "svg", size);
    if (!drawn.isNull()) return drawn;
    const QPixmap& nearest = size.width() <= small_.width() ? small_ : large_;
    return nearest.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
  }

  // The drawn sizes: what the window manager is given (drawing more would load the SVG
  // plugin at every start for sizes that desktops take from the installed icon theme).
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {small_.size(), large_.size()}; }

  QIconEngine* clone() const override { return new KeyIconEngine(*this); }

 private:
  // An image of the icon in the named format. Named, not guessed: guessing loads every image
  // format plugin to ask it, which alone took a few milliseconds of every start.
  static QPixmap Read(const char* path, const char* format, QSize size = {}) {
    QImageReader reader(QString::fromLatin1(path), format);
    reader.setAutoDetectImageFormat(false);
    if (size.isValid()) reader.setScaledSize(size);
    return QPixmap::fromImage(reader.read());
  }

  QPixmap small_;
  QPixmap large_;
};

}  // namespace

QIcon AppIcon() {
  static const QIcon icon = [] {
    RegisterIconResources();
    return QIcon(new KeyIconEngine);
  }();
  return icon;
}

}  // namespace glyphmint
