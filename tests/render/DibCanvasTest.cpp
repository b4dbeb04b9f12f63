#include "render/DibCanvas.h"
#include "render/GlyphResources.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(canvas.GetBPP(), 32);
    canvas.FillRect(0, 0, 3, 2, MakeColor(0x11, 0x22, 0x33));
    canvas.SetPixel(2, 1, kRed);
    const uint8_t* bits = canvas.GetBits();
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t> { 0x33, 0x22, 0x11, 0 }));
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

TEST(DibCanvas, RefusesBitmapsItCannotRead)
{
    const auto glyph = GlyphResource(140);
    std::vector<uint8_t> dib(glyph.begin(), glyph.end());
    CDibCanvas canvas;
    ASSERT_TRUE(canvas.LoadDib(dib));
    EXPECT_EQ(canvas.GetWidth(), 16);
    EXPECT_EQ(canvas.GetHeight(), 22);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        { "header size", 0, 12 }, { "zero width", 4, 0 }, { "negative width", 7, 0x80 }, { "zero height", 8, 0 },
        { "two planes", 12, 2 }, { "eight bits", 14, 8 }, { "compressed", 16, 1 }, { "256 colours", 33, 1 },
        { "too tall for the data", 8, 200 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> broken = dib;
        broken[c.at] = c.value;
        EXPECT_FALSE(canvas.LoadDib(broken)) << c.what;
        EXPECT_TRUE(canvas.IsNull()) << c.what;
    }
    EXPECT_FALSE(canvas.LoadDib(std::span(dib).first(100)));
    EXPECT_FALSE(canvas.LoadDib({}));
}

TEST(DibCanvas, ReadsTopDownBitmapsAndTheirColourTable)
{
    // A 2 x 2 top-down bitmap: colour 0 red, colour 1 blue; top row ink, paper.
    std::vector<uint8_t> dib(48 + 8, 0);
    dib[0] = 40;
    dib[4] = 2;
    const int32_t height = -2;
    for (int i = 0; i < 4; ++i)
        dib[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    dib[12] = 1;
    dib[14] = 1;
    dib[40 + 2] = 255; // colour 0: red
    dib[44 + 0] = 255; // colour 1: blue
    dib[48] = 0x40; // top row: 0 1
    dib[52] = 0x80; // bottom row: 1 0
    CDibCanvas canvas;
    ASSERT_TRUE(canvas.LoadDib(dib));
    EXPECT_EQ(canvas.GetPixel(0, 0), kRed);
    EXPECT_EQ(canvas.GetPixel(1, 0), kBlue);
    EXPECT_EQ(canvas.GetPixel(0, 1), kBlue);
    EXPECT_EQ(canvas.GetPixel(1, 1), kRed);
}

} // namespace
} // namespace kanapix
