#pragma once

#include <QRect>

#include "core/Twips.h"

namespace glyphmint {

// A control's place and size from the layout's twips, in device-independent pixels.
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace glyphmint
