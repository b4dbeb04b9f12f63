/*
 * Checks the canvas through its pixels and its raw memory: how a colour is stored, how fills and
 * copies are clipped, and how rows of bits change what is there. The two tests with clipping use
 * areas that reach past the edges and compare each pixel with a small picture in letters, so that
 * a stray write shows as well as a missing one.
 */
#include "render/canvas/DibCanvas.h"
#include "render/glyphs/GlyphResources.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kanapix {
namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);

TEST(DibCanvas, StoresColoursAsBlueGreenRedAndAnUnusedByte)
{
    CDibCanvas canvas;
    EXPECT_TRUE(canvas.IsNull());
    ASSERT_TRUE(canvas.Create(3, 2));
    canvas.FillRect(0, 0, 3, 2, MakeColor(0x11, 0x22, 0x33));
    canvas.SetPixel(2, 1, kRed);
    const uint8_t* bits = canvas.GetBits();
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t> { 0x33, 0x22, 0x11, 0 }));
    // The pixel at (2, 1): one pitch down and 2 * 4 = 8 bytes along. The row length is asked for
    // and not computed from the width.
    const uint8_t* last = bits + canvas.GetPitch() + 8;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t> { 0, 0, 255, 0 }));
    canvas.Destroy();
    EXPECT_TRUE(canvas.IsNull());
    EXPECT_EQ(canvas.GetWidth(), 0);
}

TEST(DibCanvas, FillAndCopyAreClippedToBothCanvases)
{
    CDibCanvas source;
    source.Create(4, 4);
    source.FillRect(-5, -5, 50, 50, kBlue);
    source.FillRect(2, 2, 4, 4, kRed); // bottom right quarter
    CDibCanvas target;
    target.Create(5, 5);
    target.FillRect(0, 0, 5, 5, kWhite);
    // Target (3, -1) takes source (1, 1), so target row 0 shows source row 2. Columns 3 and 4 take
    // source columns 1 and 2, blue and red, which gives the "BR" below.
    source.CopyTo(target, 3, -1, 4, 4, 1, 1); // lands on columns 3-4, rows 0-1 only
    const char* const expected[] = { "WWWBR", "WWWBR", "WWWWW", "WWWWW", "WWWWW" };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const Color want = expected[y][x] == 'W' ? kWhite : expected[y][x] == 'R' ? kRed : kBlue;
            EXPECT_EQ(target.GetPixel(x, y), want) << x << "," << y;
        }
    source.CopyTo(target, 100, 100, 4, 4); // entirely outside: nothing happens
    EXPECT_EQ(target.GetPixel(4, 4), kWhite);
}

TEST(DibCanvas, MasksRowsOfGlyphPixelsWithinTheCanvas)
{
    // A 6 x 3 canvas, grey; each case masks two rows, the first row's bits
    // given, the second's the first's shifted one column right.
    struct Case {
        const char* what;
        int x;
        int y;
        // The highest bit is the leftmost pixel: 0xA0000000 at x = 1 reaches columns 1 and 3.
        uint32_t columns;
        std::array<const char*, 3> rows; // 'K' where the pixel became (grey AND keep) OR add
    };
    // With x = -2 and 0xF0000000 the four bits fall on columns -2 to 1, so two remain; shifted by
    // one they fall on -1 to 2, so three remain. At x = -32 the last bit falls on column -1, just
    // outside.
    const Case cases[] = {
        { "inside", 1, 0, 0xA0000000, { ".K.K..", "..K.K.", "......" } },
        { "partly left of the canvas", -2, 1, 0xF0000000, { "......", "KK....", "KKK..." } },
        { "partly right of the canvas", 4, 0, 0xFFFFFFFF, { "....KK", ".....K", "......" } },
        { "all 32 bits from the left edge", -26, 0, 0xFFFFFFFF, { "KKKKKK", "KKKKKK", "......" } },
        { "wholly left", -32, 0, 0xFFFFFFFF, { "......", "......", "......" } },
        { "wholly right", 6, 0, 0xFFFFFFFF, { "......", "......", "......" } },
        { "partly above", 0, -1, 0xC0000000, { ".KK...", "......", "......" } },
        { "partly below", 0, 2, 0xC0000000, { "......", "......", "KK...." } },
    };
    const Color grey = MakeColor(0x80, 0x80, 0x80);
    const Color keep = MakeColor(0x0F, 0xF0, 0x00);
    const Color add = MakeColor(0x01, 0x02, 0x03);
    // Worked out for each component: (0x80 AND 0x0F) OR 0x01 = 0x01, (0x80 AND 0xF0) OR 0x02 =
    // 0x82, (0x80 AND 0x00) OR 0x03 = 0x03.
    const Color masked = MakeColor(0x01, 0x82, 0x03);
    for (const Case& c : cases) {
        CDibCanvas canvas;
        ASSERT_TRUE(canvas.Create(6, 3));
        canvas.FillRect(0, 0, 6, 3, grey);
        const uint32_t rows[] = { c.columns, c.columns >> 1 };
        canvas.MaskRows(c.x, c.y, rows, keep, add);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(canvas.GetPixel(x, y), c.rows[static_cast<size_t>(y)][x] == 'K' ? masked : grey) << c.what << " at " << x << "," << y;
    }
}

} // namespace
} // namespace kanapix
