#pragma once

#include <QFont>

class QAbstractButton;
class QStyle;
class QWidget;

namespace glyphmint {

// The one look of the program's windows (the main window, the about box and the message
// boxes): one style on every desktop, and Japanese Gothic faces chosen among those installed,
// each at a size at which its glyphs fit the window's small fixed controls.

// The style: Fusion, with check box squares as tall as their 12-pixel boxes, captions placed
// by the ink of their glyphs (so a font with tall ascent and descent still fits its control)
// and dialog buttons in the order they were added.
QStyle* WindowStyle();

// The window's default font, proportional (ＭＳ Ｐゴシック or its stand-in).
QFont WindowFont();
// The length box's font, proportional at 11.25 points (or the stand-in's size).
QFont LengthBoxFont();
// The result box's font, fixed-pitch at 14.25 points (or the stand-in's size).
QFont ResultBoxFont();
// The font of the tilde mark's caption: a face whose "~" is a wave at mid-height. The
// Japanese faces draw U+007E as a short stroke at cap height, which reads as an overline.
QFont TildeFont();

// Gives a window and every widget in it the style, and the window the default font.
void ApplyWindowLook(QWidget* window);

// Makes the button act on its access key at once, as a click does. Qt otherwise shows the
// button pressed for 100 ms first, and a key typed in that time is handled before the click.
void ClickAtOnceOnAccessKey(QAbstractButton* button);

}  // namespace glyphmint
