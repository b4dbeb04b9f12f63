/*
 * Decodes an uncompressed 1-bit DIB from memory into rows kept top first, then answers pixel and
 * row queries from that copy. Loading clears the old bitmap and checks the whole header and size
 * before storing anything, so a refused input leaves the object empty.
 */
#include "render/glyphs/GlyphBitmap.h"

#include "render/glyphs/GlyphResources.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace kanapix {

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr int kMaxDimension = 16384;

// Does no bounds check; LoadDib() tests the size first. The top byte is cast so that its shift
// cannot reach an int's sign bit.
uint32_t ReadLe32(std::span<const uint8_t> data, size_t at)
{
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

uint16_t ReadLe16(std::span<const uint8_t> data, size_t at)
{
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

} // namespace

bool CGlyphBitmap::LoadDib(std::span<const uint8_t> dib)
{
    Clear();
    if (dib.size() < kInfoHeaderSize || ReadLe32(dib, 0) != kInfoHeaderSize)
        return false;
    const auto width = static_cast<int32_t>(ReadLe32(dib, 4));
    const auto rawHeight = static_cast<int32_t>(ReadLe32(dib, 8));
    const uint32_t colorsUsed = ReadLe32(dib, 32);
    // One plane, one bit per pixel, no compression. A colour count of 0, accepted below, means the
    // full table, which is two entries here.
    if (ReadLe16(dib, 12) != 1 || ReadLe16(dib, 14) != 1 || ReadLe32(dib, 16) != 0)
        return false;
    if (colorsUsed != 0 && colorsUsed != 2)
        return false;
    // Bounding the height also keeps std::abs away from INT32_MIN, and the size product below
    // small.
    if (width <= 0 || width > kMaxDimension || rawHeight == 0 || rawHeight < -kMaxDimension || rawHeight > kMaxDimension)
        return false;
    const int height = std::abs(rawHeight);
    // Rows are padded to 32 bits: width 17 takes 4 bytes, width 33 takes 8.
    const size_t pitch = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t pixelsAt = kInfoHeaderSize + 2 * 4;
    if (dib.size() < pixelsAt + pitch * static_cast<size_t>(height))
        return false;

    for (size_t i = 0; i < 2; ++i) {
        const size_t at = kInfoHeaderSize + i * 4;
        // Table entries are stored as blue, green, red and a reserved byte.
        m_colorTable[i] = MakeColor(dib[at + 2], dib[at + 1], dib[at]);
    }
    m_width = width;
    m_height = height;
    m_pitch = pitch;
    m_bits.resize(pitch * static_cast<size_t>(height));
    const bool bottomUp = rawHeight > 0;
    for (int row = 0; row < height; ++row) {
        // A positive height means the bottom row is stored first: with 22 rows, row 0 is read from
        // stored row 21.
        const int storedRow = bottomUp ? height - 1 - row : row;
        const auto source = dib.subspan(pixelsAt + pitch * static_cast<size_t>(storedRow), pitch);
        std::copy(source.begin(), source.end(), m_bits.begin() + static_cast<ptrdiff_t>(pitch) * row);
    }
    return true;
}

bool CGlyphBitmap::LoadGlyph(int glyphId)
{
    // An id out of range gives an empty span, which LoadDib() refuses after clearing.
    return LoadDib(GlyphResource(glyphId));
}

void CGlyphBitmap::Clear()
{
    m_width = m_height = 0;
    m_pitch = 0;
    m_colorTable = {};
    m_bits.clear();
}

int CGlyphBitmap::GetPixelIndex(int x, int y) const
{
    assert(x >= 0 && y >= 0 && x < m_width && y < m_height);
    const uint8_t byte = m_bits[static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x / 8)];
    // For x = 10 this is byte 1 of the row, shifted right by 5.
    return (byte >> (7 - x % 8)) & 1;
}

std::span<const uint8_t> CGlyphBitmap::Row(int y) const
{
    assert(y >= 0 && y < m_height);
    // The span points into m_bits, so the next load invalidates it.
    return std::span(m_bits).subspan(static_cast<size_t>(y) * m_pitch, m_pitch);
}

} // namespace kanapix
