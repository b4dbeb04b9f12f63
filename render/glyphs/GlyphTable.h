#pragma once

// GlyphTable: which kana glyph stands for which character. Hiragana,
// full-width and half-width katakana of one sound share a glyph; voiced
// kana carry their mark.

#include <string_view>

namespace kanapix {

constexpr int kVoicedMarkGlyph = 132;
constexpr int kSemiVoicedMarkGlyph = 160;

// The glyph id (129..189) for one Shift-JIS character, or 0 when it has none.
// For voiced and semi-voiced kana it also writes 1 or 2 to voicingMark; in
// every other case voicingMark is left as it was.
int LookupGlyph(std::string_view character, int& voicingMark);

} // namespace kanapix
