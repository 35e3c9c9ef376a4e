#pragma once

#include <QPalette>

class QFont;
class QPainter;
class QRect;
class QString;

namespace glyphmint {

// The text as DrawTextByInk shows it in the font: each full-width form that the font's own face
// lacks and whose half-width form it has, written as that half-width form.
QString InFormsOfTheFace(const QFont& font, const QString& text);

// Draws a caption placed by the ink of its glyphs rather than by the font's ascent and
// descent, with the arguments of QStyle::drawItemText. Those metrics are the same for the IPA
// faces, but Noto Sans CJK reserves room for the tallest glyphs of every script it covers,
// about 1.45 em a line, which Qt's own placement pushes out of a 12-pixel check box or a
// two-line label. Wrapped lines follow each other at the font's line spacing or the ink's
// height, whichever is less, and never break inside a parenthesised group. A full-width form
// that the font's face lacks is drawn as the face's half-width form.
void DrawTextByInk(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                   const QString& text, QPalette::ColorRole textRole);

}  // namespace glyphmint
