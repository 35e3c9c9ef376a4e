#pragma once

#include <QChar>
#include <QFont>

namespace glyphmint {

// The fonts of the program's windows: Japanese Gothic faces chosen among those installed,
// each at a size at which its glyphs fit the window's small fixed controls.

// The window's default font, proportional (ＭＳ Ｐゴシック or its stand-in).
QFont WindowFont();
// The length box's font, proportional at 11.25 points (or the stand-in's size).
QFont LengthBoxFont();
// The result box's font, fixed-pitch at 14.25 points (or the stand-in's size), whose zero,
// O, one, l, I and bar are told apart.
QFont ResultBoxFont();
// The font of the captions of the marks that the Japanese faces draw unreadably at the
// window's size: "~" (U+007E, a short stroke at cap height that reads as an overline), "＾"
// (a dash), "｀" (a pixel or two) and "｜" (Noto's a grey half-pixel line). It is a face
// whose "~" is a wave at mid-height and whose "^", "`" and "|" are whole shapes on the pixel
// grid, at a size at which the bar's full height fits the box; the face has no full-width
// forms, so the captions show its half-width ones (InkLayout.h).
QFont MarkFont(QChar mark);

}  // namespace glyphmint
