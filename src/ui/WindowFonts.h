#pragma once

#include <QFont>

namespace glyphmint {

// The fonts of the program's windows: Japanese Gothic faces chosen among those installed,
// each at a size at which its glyphs fit the window's small fixed controls.

// The window's default font, proportional (ＭＳ Ｐゴシック or its stand-in).
QFont WindowFont();
// The length box's font, proportional at 11.25 points (or the stand-in's size).
QFont LengthBoxFont();
// The result box's font, fixed-pitch at 14.25 points (or the stand-in's size).
QFont ResultBoxFont();
// The font of the tilde mark's caption: a face whose "~" is a wave at mid-height. The
// Japanese faces draw U+007E as a short stroke at cap height, which reads as an overline.
QFont TildeFont();

}  // namespace glyphmint
