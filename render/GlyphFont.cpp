#include "render/GlyphFont.h"

#include "render/CanvasSize.h"
#include "render/DibCanvas.h"
#include "render/GlyphResources.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kanapix {

namespace {

// A glyph bitmap decoded once for drawing: per row, the paper pixels as bits,
// the leftmost pixel in the highest bit.
struct DecodedGlyph {
    int width { 0 };
    bool drawable { false };
    std::array<uint32_t, 32> paperRows {};
    int rows { 0 };
    std::array<Color, 2> colors {};
};

std::array<DecodedGlyph, kGlyphCount> DecodeGlyphs()
{
    std::array<DecodedGlyph, kGlyphCount> glyphs {};
    for (int id = kFirstGlyphId; id <= kLastGlyphId; ++id) {
        CDibCanvas bitmap;
        DecodedGlyph& glyph = glyphs[static_cast<size_t>(id - kFirstGlyphId)];
        if (!bitmap.LoadGlyph(id))
            continue;
        glyph.width = bitmap.GetWidth();
        glyph.rows = bitmap.GetHeight();
        glyph.drawable = glyph.width <= 32 && bitmap.GetPitch() == 4 && glyph.rows <= static_cast<int>(glyph.paperRows.size());
        if (!glyph.drawable)
            continue;
        // A row of at most 32 pixels is one 4-byte word, leftmost pixel in the top bit.
        const uint32_t columns = glyph.width == 32 ? ~0u : ~(~0u >> glyph.width);
        for (int row = 0; row < glyph.rows; ++row) {
            const uint8_t* bits = bitmap.GetBits() + static_cast<ptrdiff_t>(row) * bitmap.GetPitch();
            const uint32_t word = static_cast<uint32_t>(bits[0]) << 24 | static_cast<uint32_t>(bits[1]) << 16
                | static_cast<uint32_t>(bits[2]) << 8 | bits[3];
            glyph.paperRows[static_cast<size_t>(row)] = word & columns;
        }
        glyph.colors = { bitmap.GetColorTableEntry(0), bitmap.GetColorTableEntry(1) };
    }
    return glyphs;
}

static_assert(std::endian::native == std::endian::little, "pixels are read and written as little-endian words");

// 0x00BBGGRR as the canvas stores it: blue, green, red, 0 from the lowest byte up.
uint32_t PixelWord(Color color)
{
    return static_cast<uint32_t>(BlueOf(color)) | static_cast<uint32_t>(GreenOf(color)) << 8
        | static_cast<uint32_t>(RedOf(color)) << 16;
}

} // namespace

int DrawGlyph(CDibCanvas& canvas, int glyphId, int x, int y, Color textColor)
{
    static const std::array<DecodedGlyph, kGlyphCount> s_glyphs = DecodeGlyphs();
    if (glyphId < kFirstGlyphId || glyphId > kLastGlyphId)
        return 2;
    const DecodedGlyph& glyph = s_glyphs[static_cast<size_t>(glyphId - kFirstGlyphId)];
    const int width = glyph.width;
    if (x + width + 2 >= kCanvasWidth || !glyph.drawable || canvas.GetBPP() != 32)
        return width + 2;

    // Per pixel, (canvas AND colour) OR (text AND NOT colour), the colour being
    // the glyph's table entry: with its black and white table, ink becomes the
    // text colour and paper shows the canvas through. An entry of white changes
    // nothing, so its pixels are passed over.
    const uint32_t text = PixelWord(textColor);
    const uint32_t columns = width == 32 ? ~0u : ~(~0u >> width);
    // Columns outside the canvas are masked off.
    uint32_t visible = columns;
    if (x < 0)
        visible &= x <= -32 ? 0u : ~0u >> -x;
    if (x + width > canvas.GetWidth()) {
        const int keep = std::max(0, canvas.GetWidth() - x);
        visible &= keep >= 32 ? ~0u : ~(~0u >> keep);
    }
    uint8_t* bits = canvas.GetBits();
    for (int index = 0; index < 2; ++index) {
        const uint32_t mask = PixelWord(glyph.colors[static_cast<size_t>(index)]);
        if (mask == 0xFFFFFF)
            continue;
        const uint32_t add = text & ~mask & 0xFFFFFF;
        for (int row = 0; row < glyph.rows; ++row) {
            const int cy = y + row;
            if (cy < 0 || cy >= canvas.GetHeight())
                continue;
            const uint32_t paper = glyph.paperRows[static_cast<size_t>(row)];
            uint32_t pixels = (index == 1 ? paper : ~paper) & visible;
            uint8_t* line = bits + static_cast<ptrdiff_t>(cy) * canvas.GetPitch();
            while (pixels != 0) {
                const int col = std::countl_zero(pixels);
                pixels &= ~(0x80000000u >> col);
                uint8_t* p = line + static_cast<ptrdiff_t>(x + col) * 4;
                uint32_t old = 0;
                std::memcpy(&old, p, 4);
                const uint32_t now = (old & mask) | add;
                std::memcpy(p, &now, 4);
            }
        }
    }
    return width + 2;
}

} // namespace kanapix
