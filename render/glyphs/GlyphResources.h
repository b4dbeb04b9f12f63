#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanapix {

constexpr int kFirstGlyphId = 129;
constexpr int kLastGlyphId = 189;
constexpr int kGlyphCount = kLastGlyphId - kFirstGlyphId + 1;
constexpr size_t kGlyphResourceSize = 136;

// The glyph bitmaps, in id order, compiled from res/glyphs.
extern const uint8_t kGlyphResources[kGlyphCount][kGlyphResourceSize];

// The 136-byte bitmap of a glyph, or an empty span for an id outside 129..189.
inline std::span<const uint8_t> GlyphResource(int glyphId)
{
    if (glyphId < kFirstGlyphId || glyphId > kLastGlyphId)
        return {};
    return kGlyphResources[glyphId - kFirstGlyphId];
}

} // namespace kanapix
