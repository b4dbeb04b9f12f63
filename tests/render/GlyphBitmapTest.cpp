/*
 * Builds device-independent bitmaps as byte vectors and checks which ones CGlyphBitmap::LoadDib
 * accepts. The first test spoils a working glyph resource one byte at a time and expects a null
 * canvas after each refusal; the second builds a tiny top-down bitmap by hand and reads its pixels
 * back.
 */
#include "render/glyphs/GlyphBitmap.h"
#include "render/glyphs/GlyphResources.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

#include <vector>

namespace kanapix {
namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);

TEST(GlyphBitmap, RefusesBitmapsItCannotRead)
{
    const auto glyph = GlyphResource(140);
    std::vector<uint8_t> dib(glyph.begin(), glyph.end());
    CGlyphBitmap canvas;
    ASSERT_TRUE(canvas.LoadDib(dib));
    EXPECT_EQ(canvas.GetWidth(), 16);
    EXPECT_EQ(canvas.GetHeight(), 22);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Each row changes one byte of a little-endian field: 0x80 at byte 7 sets the sign bit of the
    // width, and 200 rows of 4 bytes need 800 bytes where the glyph has 88.
    const Case cases[] = {
        { "header size", 0, 12 }, { "zero width", 4, 0 }, { "negative width", 7, 0x80 }, { "zero height", 8, 0 },
        { "two planes", 12, 2 }, { "eight bits", 14, 8 }, { "compressed", 16, 1 }, { "256 colours", 33, 1 },
        { "too tall for the data", 8, 200 },
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the faults apart. The canvas is shared, so the first case also shows
        // that a refusal drops the bitmap loaded before.
        std::vector<uint8_t> broken = dib;
        broken[c.at] = c.value;
        EXPECT_FALSE(canvas.LoadDib(broken)) << c.what;
        EXPECT_TRUE(canvas.IsNull()) << c.what;
    }
    // 100 bytes hold the 48 of header and colour table but only 13 of the 22 rows.
    EXPECT_FALSE(canvas.LoadDib(std::span(dib).first(100)));
    EXPECT_FALSE(canvas.LoadDib({}));
}

TEST(GlyphBitmap, ReadsTopDownBitmapsAndTheirColourTable)
{
    // A 2 x 2 top-down bitmap: colour 0 red, colour 1 blue; top row ink, paper.
    std::vector<uint8_t> dib(48 + 8, 0);
    dib[0] = 40;
    dib[4] = 2;
    // A negative height marks the top row as stored first; it is written low byte first, as FE FF
    // FF FF.
    const int32_t height = -2;
    for (int i = 0; i < 4; ++i)
        dib[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    dib[12] = 1;
    dib[14] = 1;
    // Colour table entries are stored blue, green, red, unused, so red is byte 2 of its entry and
    // blue byte 0.
    dib[40 + 2] = 255; // colour 0: red
    dib[44 + 0] = 255; // colour 1: blue
    // The leftmost pixel is the highest bit. Rows are padded to 4 bytes, which puts the second one
    // at 52.
    dib[48] = 0x40; // top row: 0 1
    dib[52] = 0x80; // bottom row: 1 0
    CGlyphBitmap canvas;
    ASSERT_TRUE(canvas.LoadDib(dib));
    EXPECT_EQ(canvas.GetPixel(0, 0), kRed);
    EXPECT_EQ(canvas.GetPixel(1, 0), kBlue);
    EXPECT_EQ(canvas.GetPixel(0, 1), kBlue);
    EXPECT_EQ(canvas.GetPixel(1, 1), kRed);
}

} // namespace
} // namespace kanapix
