#include "render/canvas/DibCanvas.h"

#include <algorithm>
#include <array>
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
    return { m_pixels.data() + Index(0, y), static_cast<size_t>(m_width) };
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
    // The first row pixel by pixel, every further row as a copy of it: a copy
    // is a memmove, several times faster than filling a word at a time.
    Color* const first = m_pixels.data() + Index(left, top);
    std::fill_n(first, right - left, color);
    for (int y = top + 1; y < bottom; ++y)
        std::copy_n(first, right - left, m_pixels.data() + Index(left, y));
}

void CDibCanvas::CopyTo(CDibCanvas& destination, int dstX, int dstY, int width, int height, int srcX, int srcY) const
{
    // Clip against the source, then the destination, moving both origins together.
    const auto clip = [](int& src, int& dst, int& extent, int srcLimit, int dstLimit) {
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

void CDibCanvas::MaskRows(int x, int y, std::span<const uint32_t> rows, Color keep, Color add)
{
    // The columns that lie on the canvas.
    uint32_t inside = ~0u;
    if (x < 0)
        inside &= x <= -32 ? 0u : ~0u >> -x;
    if (const int room = std::max(0, m_width - x); room < 32)
        inside &= ~(~0u >> room);
    for (size_t row = 0; row < rows.size(); ++row) {
        const int at = y + static_cast<int>(row);
        if (at < 0 || at >= m_height)
            continue;
        // The columns first, then the pixels: in one loop the bit scan can
        // wait on the pixel before it (BSR keeps its destination when the
        // input is zero, so it depends on it), which halves the speed.
        std::array<int, 32> columns;
        size_t count = 0;
        for (uint32_t bits = rows[row] & inside; bits != 0; ++count) {
            columns[count] = std::countl_zero(bits);
            bits &= ~(0x80000000u >> columns[count]);
        }
        Color* const line = m_pixels.data() + Index(0, at);
        for (size_t i = 0; i < count; ++i) {
            Color& pixel = line[x + columns[i]];
            pixel = Color { (RgbOf(pixel) & RgbOf(keep)) | RgbOf(add) };
        }
    }
}

} // namespace kanapix
