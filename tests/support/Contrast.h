#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace glyphmint::test {

// The contrast of two colours as WCAG 2.1 measures it: 1 for the same, 21 for black on white.
// Written out here, apart from the window style's own reckoning, so that a fault there shows.
inline double Contrast(QRgb a, QRgb b) {
  auto luminance = [](QRgb c) {
    auto linear = [](int v) {
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
  };
  return (std::max(luminance(a), luminance(b)) + 0.05) / (std::min(luminance(a), luminance(b)) + 0.05);
}

}  // namespace glyphmint::test
