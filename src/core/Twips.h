#pragma once

#include <algorithm>
#include <cmath>

namespace glyphmint {

// Places and sizes are measured in twips: 1440 to the inch, which is 15 to a pixel at 96 dots
// per inch. The window is laid out in device-independent pixels at that resolution; Qt scales
// them on high-resolution screens by itself.
inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kTwipsPerPixel = 15.0;

// Twips per pixel at a screen resolution in dots per inch; the 96-dpi value for a screen that
// gives none.
inline double TwipsPerPixelAt(double dotsPerInch) {
  return dotsPerInch > 0 ? kTwipsPerInch / dotsPerInch : kTwipsPerPixel;
}

// A length of the layout in device-independent pixels, rounded to the nearest one.
inline int Px(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// A place in twips as pixels at the given scale. A saved place far outside any screen is kept
// within what a window position can hold; one that is not a number is 0.
inline int PixelsFromTwips(double twips, double twipsPerPixel) {
  constexpr double kLimit = 1000000.0;
  const double px = twips / twipsPerPixel;
  if (std::isnan(px)) return 0;
  return static_cast<int>(std::lround(std::clamp(px, -kLimit, kLimit)));
}

inline float TwipsFromPixels(int pixels, double twipsPerPixel) {
  return static_cast<float>(pixels * twipsPerPixel);
}

}  // namespace glyphmint
