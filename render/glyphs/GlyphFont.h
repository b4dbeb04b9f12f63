#pragma once

// GlyphFont: kanapix's own kana, looked up (GlyphTable) and drawn.

#include "render/canvas/Color.h"
#include "render/glyphs/GlyphTable.h"

namespace kanapix {

class CDibCanvas;

// Draws glyph glyphId with its top-left pixel at (x, y): ink pixels take the
// text colour, paper pixels keep what the canvas had. Draws only when
// x + width + 2 < kCanvasWidth, whatever the canvas; returns the advance,
// width + 2, either way.
int DrawGlyph(CDibCanvas& canvas, int glyphId, int x, int y, Color textColor);

} // namespace kanapix
