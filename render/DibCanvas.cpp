/*
 * Keeps a picture as one vector of colour words and draws into it by pixel, rectangle, block copy
 * and masked row. Create sizes the vector and Destroy empties it. FillRect, CopyTo and MaskRow
 * clip to the canvas themselves, while Row, GetPixel and SetPixel expect coordinates already
 * inside it.
 */
#include "render/DibCanvas.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace kanapix {

// A Color word is stored as blue, green, red, zero only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the canvas keeps its pixels as little-endian words");

namespace {

constexpr int kMaxDimension = 16384;

} // namespace

bool CDibCanvas::Create(int width, int height)
{
    // Runs before the size check, so a refused size leaves the canvas empty instead of holding its
    // former picture.
    Destroy();
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return false;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kBlack);
    return true;
}

void CDibCanvas::Destroy()
{
    m_width = m_height = 0;
    m_pixels.clear();
}

std::span<const Color> CDibCanvas::Row(int y) const
{
    assert(y >= 0 && y < m_height);
    // The span points into m_pixels, so it must not be used after the next Create or Destroy.
    return { m_pixels.data() + Index(0, y), static_cast<size_t>(m_width) };
}

Color CDibCanvas::GetPixel(int x, int y) const
{
    assert(x >= 0 && y >= 0 && x < m_width && y < m_height);
    return m_pixels[Index(x, y)];
}

void CDibCanvas::SetPixel(int x, int y, Color color)
{
    assert(x >= 0 && y >= 0 && x < m_width && y < m_height && RgbOf(color) <= 0xFFFFFF);
    m_pixels[Index(x, y)] = color;
}

void CDibCanvas::FillRect(int left, int top, int right, int bottom, Color color)
{
    assert(RgbOf(color) <= 0xFFFFFF);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y)
        std::fill_n(m_pixels.begin() + static_cast<ptrdiff_t>(Index(left, y)), right - left, color);
}

void CDibCanvas::CopyTo(CDibCanvas& destination, int dstX, int dstY, int width, int height, int srcX, int srcY) const
{
    // Clip against the source, then the destination, moving both origins together.
    const auto clip = [](int& src, int& dst, int& extent, int srcLimit, int dstLimit) {
        // Both origins move by the larger shortfall: src 0, dst -3 and extent 10 become src 3, dst
        // 0 and extent 7 before the limits apply.
        const int skip = std::max({ 0, -src, -dst });
        src += skip;
        dst += skip;
        extent = std::min({ extent - skip, srcLimit - src, dstLimit - dst });
    };
    clip(srcX, dstX, width, m_width, destination.m_width);
    clip(srcY, dstY, height, m_height, destination.m_height);
    if (width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row)
        std::copy_n(m_pixels.begin() + static_cast<ptrdiff_t>(Index(srcX, srcY + row)), width,
            destination.m_pixels.begin() + static_cast<ptrdiff_t>(destination.Index(dstX, dstY + row)));
}

void CDibCanvas::MaskRow(int x, int y, uint32_t columns, Color keep, Color add)
{
    if (y < 0 || y >= m_height)
        return;
    // The top bit of columns is the pixel at x, so x = -3 clears the top three bits. Shifting by
    // 32 or more is undefined, hence the separate case.
    if (x < 0)
        columns &= x <= -32 ? 0u : ~0u >> -x;
    const int inside = std::max(0, m_width - x);
    // With 5 columns left inside, only the top five bits stay; with none left the mask becomes
    // zero.
    if (inside < 32)
        columns &= ~(~0u >> inside);
    Color* const row = m_pixels.data() + Index(0, y);
    while (columns != 0) {
        const int column = std::countl_zero(columns);
        columns &= ~(0x80000000u >> column);
        Color& pixel = row[x + column];
        // keep is ANDed in before add is ORed: a keep of kBlack replaces the pixel with add, while
        // kWhite with an add of kBlack leaves it as it was.
        pixel = Color { (RgbOf(pixel) & RgbOf(keep)) | RgbOf(add) };
    }
}

} // namespace kanapix
