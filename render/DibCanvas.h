#pragma once

#include "render/Color.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kanapix {

// A picture in memory. Canvases that kanapix creates have 32 bits per pixel,
// stored as the bytes blue, green, red and one unused byte; a glyph loads
// into the 1-bit form, which keeps its two-entry colour table.
// Rows are kept top row first; GetBits() row 0 is the top of the picture.
class CDibCanvas {
public:
    CDibCanvas() = default;

    // A new 32-bit canvas; its pixels are black until painted.
    bool Create(int width, int height);
    // Takes a 1-bit device-independent bitmap (header, two-entry colour
    // table, 4-byte aligned rows); refuses anything else and stays empty.
    bool LoadDib(std::span<const uint8_t> dib);
    // One of the embedded glyph bitmaps, 129 to 189.
    bool LoadGlyph(int glyphId);
    void Destroy();

    bool IsNull() const { return m_width == 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBPP() const { return m_bitsPerPixel; }
    int GetPitch() const { return m_pitch; }
    const uint8_t* GetBits() const { return m_bits.data(); }
    uint8_t* GetBits() { return m_bits.data(); }

    // For the 1-bit form: the colour table entry the pixel selects.
    Color GetPixel(int x, int y) const;
    // For the 1-bit form: entry 0 or 1 of the colour table.
    Color GetColorTableEntry(int index) const { return m_colorTable[index & 1]; }
    // For the 1-bit form: the colour table index, 0 or 1.
    int GetPixelIndex(int x, int y) const;
    void SetPixel(int x, int y, Color color);

    // Fills [left, right) x [top, bottom), clipped to the canvas. 32-bit only.
    void FillRect(int left, int top, int right, int bottom, Color color);
    // Copies a w x h block from (srcX, srcY) of this canvas to (dstX, dstY)
    // of a 32-bit destination, clipped to both.
    void CopyTo(CDibCanvas& destination, int dstX, int dstY, int width, int height, int srcX = 0, int srcY = 0) const;

private:
    uint8_t* PixelAt(int x, int y) { return m_bits.data() + y * m_pitch + x * 4; }
    const uint8_t* PixelAt(int x, int y) const { return m_bits.data() + y * m_pitch + x * 4; }

    int m_width { 0 };
    int m_height { 0 };
    int m_bitsPerPixel { 0 };
    int m_pitch { 0 };
    std::array<Color, 2> m_colorTable {};
    std::vector<uint8_t> m_bits;
};

} // namespace kanapix
