/*
 * Draws single glyphs on a 400 by 72 canvas and compares the pixels with the glyph's own bitmap or
 * with the untouched background. DrawGlyph returns the advance, the glyph's width plus 2, whether
 * or not it drew anything. The tests settle when it draws, that only ink pixels change, and that
 * glyphs reaching past the left, top or bottom edge are clipped.
 */
#include "render/canvas/DibCanvas.h"
#include "render/glyphs/GlyphBitmap.h"
#include "render/glyphs/GlyphFont.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kTeal = MakeColor(0, 128, 128);

CDibCanvas Filled(Color color)
{
    CDibCanvas canvas;
    canvas.Create(400, 72);
    canvas.FillRect(0, 0, 400, 72, color);
    return canvas;
}

// The index is a place in the glyph's palette, not a colour: 0 is ink, anything else paper.
bool IsInk(const CGlyphBitmap& glyph, int x, int y) { return glyph.GetPixelIndex(x, y) == 0; }

TEST(DrawGlyph, InkTakesTheTextColourAndPaperKeepsTheCanvas)
{
    // Stripes, so that paper pixels of several colours show through.
    CDibCanvas canvas = Filled(kWhite);
    // The right and bottom edges are not included, so this fills one row: even rows are teal and
    // odd ones stay white.
    for (int y = 0; y < 72; y += 2)
        canvas.FillRect(0, y, 400, y + 1, kTeal);
    const CDibCanvas before = canvas;

    CGlyphBitmap glyph;
    ASSERT_TRUE(glyph.LoadGlyph(137));
    EXPECT_EQ(DrawGlyph(canvas, 137, 30, 5, kRed), 22);
    int ink = 0;
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool inBox = x >= 30 && x < 50 && y >= 5 && y < 27;
            // The box is 20 wide and 22 high. It is tested first, so the glyph is asked only about
            // pixels it has.
            if (inBox && IsInk(glyph, x - 30, y - 5)) {
                ++ink;
                EXPECT_EQ(canvas.GetPixel(x, y), kRed) << x << "," << y;
            } else {
                EXPECT_EQ(canvas.GetPixel(x, y), before.GetPixel(x, y)) << x << "," << y;
            }
        }
    }
    // Without this a glyph that had no ink at all would pass.
    EXPECT_GT(ink, 20);

    CDibCanvas twice = canvas;
    DrawGlyph(twice, 137, 30, 5, kRed);
    for (int y = 5; y < 27; ++y)
        for (int x = 30; x < 50; ++x)
            ASSERT_EQ(twice.GetPixel(x, y), canvas.GetPixel(x, y)) << "a glyph drawn twice looks the same as once";
}

TEST(DrawGlyph, DrawsOnlyWhenTheAdvanceStaysInsideTheCanvas)
{
    struct Case {
        int glyphId;
        int x;
        bool drawn;
    };
    // The sum must stay below 400. At 376 it is exactly 400 and nothing is drawn, although the
    // glyph's own columns, 376 to 397, would still fit.
    const Case cases[] = {
        { 136, 375, true }, // 375 + 22 + 2 = 399
        { 136, 376, false },
        { 132, 391, true }, // 391 + 6 + 2 = 399
        { 132, 392, false },
        { 136, 0, true },
    };
    for (const Case& c : cases) {
        CDibCanvas canvas = Filled(kWhite);
        CGlyphBitmap glyph;
        glyph.LoadGlyph(c.glyphId);
        EXPECT_EQ(DrawGlyph(canvas, c.glyphId, c.x, 1, kBlack), glyph.GetWidth() + 2);
        int changed = 0;
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 400; ++x)
                changed += canvas.GetPixel(x, y) != kWhite;
        EXPECT_EQ(changed > 0, c.drawn) << c.glyphId << " at " << c.x;
    }
}

TEST(DrawGlyph, TextInTheBackgroundColourIsInvisibleButAdvances)
{
    CDibCanvas canvas = Filled(kTeal);
    EXPECT_EQ(DrawGlyph(canvas, 140, 1, 1, kTeal), 18);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(canvas.GetPixel(x, y), kTeal);
}

TEST(DrawGlyph, StaysInsideTheCanvasAtItsEdges)
{
    CDibCanvas canvas = Filled(kWhite);
    // The limit concerns the right side only: -10 + 24 = 14 is well inside, so the glyph is drawn
    // and cut. Columns 0 to 11 and rows 60 to 71 remain of it.
    EXPECT_EQ(DrawGlyph(canvas, 136, -10, 60, kBlack), 24);
    EXPECT_EQ(DrawGlyph(canvas, 136, 5, -20, kBlack), 24);
    // Only the parts of the boxes that lie on the canvas are drawn.
    CGlyphBitmap glyph;
    glyph.LoadGlyph(136);
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 400; ++x) {
            // The two boxes share no row, so at most one of them decides a pixel. Canvas column 0
            // is column 10 of the first glyph, and canvas row 0 is row 20 of the second.
            bool ink = false;
            if (x < 12 && y >= 60 && y < 72)
                ink |= IsInk(glyph, x + 10, y - 60);
            if (x >= 5 && x < 27 && y < 2)
                ink |= IsInk(glyph, x - 5, y + 20);
            ASSERT_EQ(canvas.GetPixel(x, y), ink ? kBlack : kWhite) << x << "," << y;
        }
    }
}

} // namespace
} // namespace kanapix
