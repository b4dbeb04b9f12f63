#pragma once

#include "render/canvas/Color.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace kanapix {

// The picture being drawn, 32 bits a pixel: each pixel one Color word, which
// in memory is the bytes blue, green, red and zero, as a 32-bit DIB keeps
// them. Rows are kept top row first. Nothing outside this class writes its
// pixels.
class CDibCanvas {
public:
    CDibCanvas() = default;

    // A new canvas; its pixels are black until painted.
    bool Create(int width, int height);
    void Destroy();

    bool IsNull() const { return m_width == 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetPitch() const { return m_width * 4; }
    // The pixels as bytes, row 0 the top of the picture.
    const uint8_t* GetBits() const { return reinterpret_cast<const uint8_t*>(m_pixels.data()); }
    // Row y, GetWidth() pixels.
    std::span<const Color> Row(int y) const;

    Color GetPixel(int x, int y) const
    {
        assert(x >= 0 && y >= 0 && x < m_width && y < m_height);
        return m_pixels[Index(x, y)];
    }
    void SetPixel(int x, int y, Color color)
    {
        assert(x >= 0 && y >= 0 && x < m_width && y < m_height && RgbOf(color) <= 0xFFFFFF);
        m_pixels[Index(x, y)] = color;
    }
    // Fills [left, right) x [top, bottom), clipped to the canvas.
    void FillRect(int left, int top, int right, int bottom, Color color);
    // Copies a w x h block from (srcX, srcY) of this canvas to (dstX, dstY)
    // of the destination, clipped to both.
    void CopyTo(CDibCanvas& destination, int dstX, int dstY, int width, int height, int srcX = 0, int srcY = 0) const;
    // A glyph's pixels, a row of at most 32 at a time: in row y + i, every
    // pixel whose bit is set in rows[i] (the pixel at x in the highest bit,
    // x + 31 in the lowest) becomes (pixel AND keep) OR add, channel by
    // channel. Bits that fall outside the canvas, and rows outside it, are
    // passed over.
    void MaskRows(int x, int y, std::span<const uint32_t> rows, Color keep, Color add);

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x); }

    int m_width { 0 };
    int m_height { 0 };
    std::vector<Color> m_pixels;
};

} // namespace kanapix
