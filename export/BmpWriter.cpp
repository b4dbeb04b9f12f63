/*
 * Encodes an opaque picture into one buffer sized up front. The Put functions advance a shared
 * cursor, so the order of the calls is the header's layout; the pixel rows are then placed by
 * offset.
 */
#include "export/BmpWriter.h"

#include <cassert>

namespace kanapix {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelsPerMetreAt96Dpi = 3780;

void Put16(uint8_t*& at, uint16_t value)
{
    *at++ = static_cast<uint8_t>(value);
    *at++ = static_cast<uint8_t>(value >> 8);
}

// Low half first, as Put16 puts the low byte first: 3780 (0x0EC4) becomes C4 0E 00 00.
void Put32(uint8_t*& at, uint32_t value)
{
    Put16(at, static_cast<uint16_t>(value));
    Put16(at, static_cast<uint16_t>(value >> 16));
}

} // namespace

Saved<std::vector<uint8_t>> EncodeBmp(const CRgbaPicture& picture)
{
    assert(picture.IsValid());
    if (!picture.IsOpaque())
        return Unexpected(SaveError { SaveError::Kind::NotOpaque });
    const int width = picture.Width();
    const int height = picture.Height();
    // Rounds up to a multiple of 4: width 5 needs 15 bytes, and 15 + 3 = 18 with the two low bits
    // cleared is 16.
    const uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = rowSize * static_cast<uint32_t>(height);
    const uint32_t pixelsAt = kFileHeaderSize + kInfoHeaderSize;

    // The zero fill also supplies the row padding, which the pixel loop skips.
    std::vector<uint8_t> file(pixelsAt + imageSize, 0);
    uint8_t* at = file.data();
    *at++ = 'B';
    *at++ = 'M';
    Put32(at, pixelsAt + imageSize);
    Put32(at, 0); // two reserved words
    Put32(at, pixelsAt);

    Put32(at, kInfoHeaderSize);
    Put32(at, static_cast<uint32_t>(width));
    Put32(at, static_cast<uint32_t>(height)); // positive: bottom row first
    Put16(at, 1); // planes
    Put16(at, 24); // bits per pixel
    Put32(at, 0); // BI_RGB
    Put32(at, imageSize);
    Put32(at, kPixelsPerMetreAt96Dpi);
    Put32(at, kPixelsPerMetreAt96Dpi);
    Put32(at, 0); // colours used
    Put32(at, 0); // colours important

    std::vector<Argb> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // With a height of 10, y = 0 stores picture row 9.
        picture.ReadRow(height - 1 - y, row.data());
        uint8_t* to = file.data() + pixelsAt + static_cast<size_t>(y) * rowSize;
        for (int x = 0; x < width; ++x) {
            const Argb pixel = row[static_cast<size_t>(x)];
            *to++ = BlueOf(ColorOf(pixel));
            *to++ = GreenOf(ColorOf(pixel));
            *to++ = RedOf(ColorOf(pixel));
        }
    }
    return file;
}

} // namespace kanapix
