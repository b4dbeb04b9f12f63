#pragma once

#include "render/Color.h"

#include <string_view>

namespace kanapix {

class CDibCanvas;

constexpr int kVoicedMarkGlyph = 132;
constexpr int kSemiVoicedMarkGlyph = 160;

// The glyph id (129..189) for one Shift-JIS character, or 0 when it has none.
// For voiced and semi-voiced kana it also writes 1 or 2 to voicingMark; in
// every other case voicingMark is left as it was.
int LookupGlyph(std::string_view character, int& voicingMark);

// Draws glyph glyphId with its top-left pixel at (x, y): ink pixels take the
// text colour, paper pixels keep what the canvas had. Draws only when
// x + width + 2 < 400; returns the advance, width + 2, either way.
int DrawGlyph(CDibCanvas& canvas, int glyphId, int x, int y, Color textColor);

} // namespace kanapix
