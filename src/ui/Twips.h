#pragma once

#include <QRect>
#include <QtMath>

namespace glyphmint {

// Places and sizes are laid out in twips: 1440 to the inch, 15 to a device-independent
// pixel at 96 dpi. Qt scales device-independent pixels on HiDPI screens by itself.
inline constexpr double kTwipsPerPixel = 15.0;

inline int Px(int twips) { return qRound(twips / kTwipsPerPixel); }
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace glyphmint
