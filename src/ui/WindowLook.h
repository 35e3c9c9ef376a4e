#pragma once

class QCheckBox;
class QStyle;
class QWidget;

namespace glyphmint {

// The one look of the program's windows (the main window, the about box and the message
// boxes): one style on every desktop, with the window fonts of WindowFonts.h.

// The style: Fusion, with check box squares as tall as their 12-pixel boxes, captions placed
// by the ink of their glyphs (InkLayout.h, so a font with tall ascent and descent still fits
// its control), plain frames (the result box's, the group box's line) whole at every scale and
// dialog buttons in the order they were added.
QStyle* WindowStyle();

// Gives a window and every widget in it the style, and the window the default font.
void ApplyWindowLook(QWidget* window);

// Lets the frame line of a group box stop at the check box that stands across its top edge
// as its title: the group box shows nothing behind the box's square and caption.
void LetFrameStopAtTitle(QWidget* group, const QCheckBox* title);

}  // namespace glyphmint
