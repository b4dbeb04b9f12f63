#include "render/glyphs/GlyphFont.h"

#include "render/canvas/CanvasSize.h"
#include "render/canvas/DibCanvas.h"
#include "render/glyphs/GlyphBitmap.h"
#include "render/glyphs/GlyphResources.h"

#include <array>
#include <cstdint>
#include <span>

namespace kanapix {

namespace {

// A glyph bitmap decoded once for drawing: per row, its pixels as bits, the
// leftmost pixel in the highest bit.
struct DecodedGlyph {
    int width { 0 };
    bool drawable { false };
    int rows { 0 };
    // For each entry of the colour table, the pixels that select it, row by row.
    std::array<std::array<uint32_t, 32>, 2> pixelRows {};
    std::array<Color, 2> colors {};
};

std::array<DecodedGlyph, kGlyphCount> DecodeGlyphs()
{
    std::array<DecodedGlyph, kGlyphCount> glyphs {};
    for (int id = kFirstGlyphId; id <= kLastGlyphId; ++id) {
        CGlyphBitmap bitmap;
        DecodedGlyph& glyph = glyphs[static_cast<size_t>(id - kFirstGlyphId)];
        if (!bitmap.LoadGlyph(id))
            continue;
        glyph.width = bitmap.GetWidth();
        glyph.rows = bitmap.GetHeight();
        glyph.drawable = glyph.width <= 32 && glyph.rows <= static_cast<int>(glyph.pixelRows[0].size());
        if (!glyph.drawable)
            continue;
        // A row of at most 32 pixels is one 4-byte word, leftmost pixel in the top bit.
        const uint32_t columns = glyph.width == 32 ? ~0u : ~(~0u >> glyph.width);
        for (int row = 0; row < glyph.rows; ++row) {
            const std::span<const uint8_t> bits = bitmap.Row(row);
            const uint32_t word = static_cast<uint32_t>(bits[0]) << 24 | static_cast<uint32_t>(bits[1]) << 16
                | static_cast<uint32_t>(bits[2]) << 8 | bits[3];
            glyph.pixelRows[0][static_cast<size_t>(row)] = ~word & columns;
            glyph.pixelRows[1][static_cast<size_t>(row)] = word & columns;
        }
        glyph.colors = { bitmap.GetColorTableEntry(0), bitmap.GetColorTableEntry(1) };
    }
    return glyphs;
}

} // namespace

int DrawGlyph(CDibCanvas& canvas, int glyphId, int x, int y, Color textColor)
{
    static const std::array<DecodedGlyph, kGlyphCount> s_glyphs = DecodeGlyphs();
    if (glyphId < kFirstGlyphId || glyphId > kLastGlyphId)
        return 2;
    const DecodedGlyph& glyph = s_glyphs[static_cast<size_t>(glyphId - kFirstGlyphId)];
    const int width = glyph.width;
    if (x + width + 2 >= kCanvasWidth || !glyph.drawable)
        return width + 2;

    // Per pixel, (canvas AND colour) OR (text AND NOT colour), the colour being
    // the glyph's table entry: with its black and white table, ink becomes the
    // text colour and paper shows the canvas through. An entry of white changes
    // nothing, so its pixels are passed over.
    for (size_t index = 0; index < 2; ++index) {
        const Color keep = glyph.colors[index];
        if (keep == kWhite)
            continue;
        const Color add = ColorFromRgb(RgbOf(textColor) & ~RgbOf(keep));
        canvas.MaskRows(x, y, std::span(glyph.pixelRows[index]).first(static_cast<size_t>(glyph.rows)), keep, add);
    }
    return width + 2;
}

} // namespace kanapix
