#include "render/DibCanvas.h"

#include "render/GlyphResources.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace kanapix {

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr int kMaxDimension = 16384;

uint32_t ReadLe32(std::span<const uint8_t> data, size_t at)
{
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

uint16_t ReadLe16(std::span<const uint8_t> data, size_t at)
{
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

} // namespace

bool CDibCanvas::Create(int width, int height)
{
    Destroy();
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return false;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = 32;
    m_pitch = width * 4;
    m_bits.assign(static_cast<size_t>(m_pitch) * static_cast<size_t>(height), 0);
    return true;
}

bool CDibCanvas::LoadDib(std::span<const uint8_t> dib)
{
    Destroy();
    if (dib.size() < kInfoHeaderSize || ReadLe32(dib, 0) != kInfoHeaderSize)
        return false;
    const auto width = static_cast<int32_t>(ReadLe32(dib, 4));
    const auto rawHeight = static_cast<int32_t>(ReadLe32(dib, 8));
    const uint32_t colorsUsed = ReadLe32(dib, 32);
    if (ReadLe16(dib, 12) != 1 || ReadLe16(dib, 14) != 1 || ReadLe32(dib, 16) != 0)
        return false;
    if (colorsUsed != 0 && colorsUsed != 2)
        return false;
    if (width <= 0 || width > kMaxDimension || rawHeight == 0 || rawHeight < -kMaxDimension || rawHeight > kMaxDimension)
        return false;
    const int height = std::abs(rawHeight);
    const size_t pitch = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t pixelsAt = kInfoHeaderSize + 2 * 4;
    if (dib.size() < pixelsAt + pitch * static_cast<size_t>(height))
        return false;

    for (int i = 0; i < 2; ++i) {
        const size_t at = kInfoHeaderSize + static_cast<size_t>(i) * 4;
        m_colorTable[i] = MakeColor(dib[at + 2], dib[at + 1], dib[at]);
    }
    m_width = width;
    m_height = height;
    m_bitsPerPixel = 1;
    m_pitch = static_cast<int>(pitch);
    m_bits.resize(pitch * static_cast<size_t>(height));
    const bool bottomUp = rawHeight > 0;
    for (int row = 0; row < height; ++row) {
        const int storedRow = bottomUp ? height - 1 - row : row;
        const auto source = dib.subspan(pixelsAt + pitch * static_cast<size_t>(storedRow), pitch);
        std::copy(source.begin(), source.end(), m_bits.begin() + static_cast<ptrdiff_t>(pitch) * row);
    }
    return true;
}

bool CDibCanvas::LoadGlyph(int glyphId)
{
    return LoadDib(GlyphResource(glyphId));
}

void CDibCanvas::Destroy()
{
    m_width = m_height = m_bitsPerPixel = m_pitch = 0;
    m_colorTable = {};
    m_bits.clear();
}

int CDibCanvas::GetPixelIndex(int x, int y) const
{
    assert(m_bitsPerPixel == 1 && x >= 0 && y >= 0 && x < m_width && y < m_height);
    const uint8_t byte = m_bits[static_cast<size_t>(y) * m_pitch + x / 8];
    return (byte >> (7 - x % 8)) & 1;
}

Color CDibCanvas::GetPixel(int x, int y) const
{
    assert(x >= 0 && y >= 0 && x < m_width && y < m_height);
    if (m_bitsPerPixel == 1)
        return m_colorTable[GetPixelIndex(x, y)];
    const uint8_t* p = PixelAt(x, y);
    return MakeColor(p[2], p[1], p[0]);
}

void CDibCanvas::SetPixel(int x, int y, Color color)
{
    assert(m_bitsPerPixel == 32 && x >= 0 && y >= 0 && x < m_width && y < m_height);
    uint8_t* p = PixelAt(x, y);
    p[0] = BlueOf(color);
    p[1] = GreenOf(color);
    p[2] = RedOf(color);
    p[3] = 0;
}

void CDibCanvas::FillRect(int left, int top, int right, int bottom, Color color)
{
    assert(m_bitsPerPixel == 32 || IsNull());
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    // The first row pixel by pixel, every further row as a copy of it.
    const uint8_t pixel[4] = { BlueOf(color), GreenOf(color), RedOf(color), 0 };
    uint8_t* first = PixelAt(left, top);
    const size_t rowBytes = static_cast<size_t>(right - left) * 4;
    for (size_t at = 0; at < rowBytes; at += 4)
        std::memcpy(first + at, pixel, 4);
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(PixelAt(left, y), first, rowBytes);
}

void CDibCanvas::CopyTo(CDibCanvas& destination, int dstX, int dstY, int width, int height, int srcX, int srcY) const
{
    assert(destination.m_bitsPerPixel == 32 || destination.IsNull());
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
    for (int row = 0; row < height; ++row) {
        if (m_bitsPerPixel == 32) {
            const uint8_t* from = PixelAt(srcX, srcY + row);
            std::copy(from, from + width * 4, destination.PixelAt(dstX, dstY + row));
        } else {
            for (int col = 0; col < width; ++col)
                destination.SetPixel(dstX + col, dstY + row, GetPixel(srcX + col, srcY + row));
        }
    }
}

} // namespace kanapix
