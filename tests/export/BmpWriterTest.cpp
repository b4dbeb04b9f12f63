/*
 * Encodes small pictures as BMP and checks them against bytes written out by hand, or by reading
 * them back into a canvas and comparing pixels. Pictures start on a CDibCanvas; scale, margin and
 * transparency are applied by PrepareOutput before encoding. The remaining cases cover input that
 * gives no valid picture and pixels that are not fully opaque.
 */
#include "export/BmpWriter.h"
#include "support/Encoded.h"
#include "support/ImageFiles.h"
#include "render/canvas/DibCanvas.h"
#include "support/TestText.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

TEST(BmpWriter, WritesTheHeadersAndBottomUpRowsPaddedToFourBytes)
{
    CDibCanvas canvas;
    canvas.Create(3, 2);
    canvas.FillRect(0, 0, 3, 2, MakeColor(0x10, 0x20, 0x30));
    canvas.SetPixel(0, 0, MakeColor(0xAA, 0xBB, 0xCC)); // top left
    canvas.SetPixel(2, 1, MakeColor(0x01, 0x02, 0x03)); // bottom right
    // Numbers are little-endian: 0xC4, 0x0E is 3780 pixels per metre, which is 96 dpi.
    const std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header: size 54 + 2 rows of 12
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, // info header: 3 x 2, bottom-up, 24 bits
        0, 0, 0, 0, 24, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // BI_RGB, 96 dpi
        0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x03, 0x02, 0x01, 0, 0, 0, // bottom row, blue green red, padding
        0xCC, 0xBB, 0xAA, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0, 0, 0, // top row
    };
    EXPECT_EQ(test::BmpBytes(CPicture(canvas, 3, 2)), expected);
}

TEST(BmpWriter, EveryRowPaddingReadsBack)
{
    CDibCanvas canvas;
    canvas.Create(9, 5);
    // The factors keep the largest values, 224 and 240, within a byte and give every pixel its own
    // colour, so a shifted or swapped row shows.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            canvas.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x * 28), static_cast<uint8_t>(y * 60), static_cast<uint8_t>(x ^ y)));
    for (int width = 1; width <= 9; ++width) { // 3, 6, 9 and 12 bytes a row: every padding
        const CDibCanvas read = test::ReadBmp(test::BmpBytes(CPicture(canvas, width, 5)));
        EXPECT_TRUE(test::SamePixels(read, test::Cut(canvas, width, 5))) << width;
    }
}

// Nothing to write is no picture to prepare, which callers see first; the
// writer takes only a picture.
TEST(BmpWriter, NothingToWriteIsNoPicture)
{
    CDibCanvas empty;
    CDibCanvas canvas;
    canvas.Create(4, 4);
    // In turn: a canvas without pixels, a width of zero, and a height of 5 on a canvas 4 high.
    for (const CPicture& nothing : { CPicture(empty, 1, 1), CPicture(canvas, 0, 4), CPicture(canvas, 4, 5) }) {
        EXPECT_FALSE(PrepareOutput(nothing, {}).IsValid());
#ifndef NDEBUG
        EXPECT_DEATH(static_cast<void>(EncodeBmp(PrepareOutput(nothing, {}))), "IsValid");
#endif
    }
}

TEST(BmpWriter, WritesAScaledFramedPictureButNoTransparency)
{
    CDibCanvas canvas;
    canvas.Create(2, 1);
    canvas.SetPixel(0, 0, kBlack);
    canvas.SetPixel(1, 0, kWhite);
    // Two by one pixels become 4 x 2 at scale 2, and the margin on each side makes 6 x 4. Black
    // then covers columns 1 and 2, white columns 3 and 4, both in rows 1 and 2.
    const CRgbaPicture grown = PrepareOutput(CPicture(canvas), { .scale = 2, .margin = 1, .backColor = MakeColor(0, 200, 0) });
    const CDibCanvas read = test::ReadBmp(test::BmpBytes(grown));
    ASSERT_EQ(read.GetWidth(), 6);
    ASSERT_EQ(read.GetHeight(), 4);
    EXPECT_EQ(read.GetPixel(0, 0), MakeColor(0, 200, 0));
    EXPECT_EQ(read.GetPixel(2, 2), kBlack);
    EXPECT_EQ(read.GetPixel(3, 1), kWhite);
    EXPECT_EQ(read.GetPixel(5, 3), MakeColor(0, 200, 0));

    CRgbaPicture oneSeeThroughPixel(3, 3, Argb { 0xFF102030 });
    // Alpha 0xFE is one step below opaque, so a single barely see-through pixel must be enough for
    // a refusal.
    oneSeeThroughPixel.SetPixel(1, 1, Argb { 0xFE102030 });
    for (const CRgbaPicture& seeThrough : { PrepareOutput(CPicture(canvas), { .transparent = true }), oneSeeThroughPixel }) {
        const Saved<std::vector<uint8_t>> file = EncodeBmp(seeThrough);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().kind, SaveError::Kind::NotOpaque);
    }
}

} // namespace
} // namespace kanapix
