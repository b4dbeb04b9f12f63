#pragma once

#include "render/canvas/Color.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kanapix {

// A 1-bit bitmap with a two-entry colour table, as kanapix's glyphs are
// stored: read, never drawn on. Rows are kept top row first.
class CGlyphBitmap {
public:
    // Takes a 1-bit device-independent bitmap (header, two-entry colour
    // table, 4-byte aligned rows); refuses anything else and stays empty.
    bool LoadDib(std::span<const uint8_t> dib);
    // One of the embedded glyph bitmaps, 129 to 189.
    bool LoadGlyph(int glyphId);

    bool IsNull() const { return m_width == 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The colour table index of a pixel, 0 or 1.
    int GetPixelIndex(int x, int y) const;
    // Entry 0 or 1 of the colour table.
    Color GetColorTableEntry(int index) const { return m_colorTable[index & 1]; }
    // The colour table entry the pixel selects.
    Color GetPixel(int x, int y) const { return GetColorTableEntry(GetPixelIndex(x, y)); }
    // Row y's bits, the leftmost pixel in the highest bit of the first byte,
    // padded to four bytes.
    std::span<const uint8_t> Row(int y) const;

private:
    void Clear();

    int m_width { 0 };
    int m_height { 0 };
    size_t m_pitch { 0 };
    std::array<Color, 2> m_colorTable {};
    std::vector<uint8_t> m_bits;
};

} // namespace kanapix
