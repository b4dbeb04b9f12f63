/*
 * Reads canvas pixels as 0x00RRGGBB words, singly or by the row, copying 32-bit pixels straight
 * from memory and going through GetPixel for every other depth.
 */
#include "render/Picture.h"

#include <bit>
#include <cstring>

namespace kanapix {

// Blue, green, red and an unused byte read as one word give 0x??RRGGBB.
static_assert(std::endian::native == std::endian::little);

CPicture::CPicture(const CDibCanvas& canvas, int width, int height)
{
    // On a refusal the members keep their defaults, so m_canvas stays null and IsValid() is false.
    if (canvas.IsNull() || width <= 0 || height <= 0 || width > canvas.GetWidth() || height > canvas.GetHeight())
        return;
    m_canvas = &canvas;
    m_width = width;
    m_height = height;
}

CPicture::CPicture(const CDibCanvas& canvas)
    : CPicture(canvas, canvas.GetWidth(), canvas.GetHeight())
{
}

Rgb CPicture::Pixel(int x, int y) const
{
    Rgb pixel = 0;
    if (m_canvas->GetBPP() != 32)
        return RgbOf(m_canvas->GetPixel(x, y));
    std::memcpy(&pixel, m_canvas->GetBits() + static_cast<size_t>(y) * m_canvas->GetPitch() + static_cast<size_t>(x) * 4, 4);
    return pixel & 0xFFFFFF;
}

void CPicture::ReadRow(int y, Rgb* out) const
{
    if (m_canvas->GetBPP() != 32) {
        for (int x = 0; x < m_width; ++x)
            out[x] = RgbOf(m_canvas->GetPixel(x, y));
        return;
    }
    const uint8_t* row = m_canvas->GetBits() + static_cast<size_t>(y) * m_canvas->GetPitch();
    // The copy brings each pixel's fourth byte along in bits 24 to 31, so the loop below clears
    // it; otherwise equal colours could compare unequal.
    std::memcpy(out, row, static_cast<size_t>(m_width) * 4);
    for (int x = 0; x < m_width; ++x)
        out[x] &= 0xFFFFFF;
}

} // namespace kanapix
