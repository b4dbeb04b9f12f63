/*
 * Encodes small made-up pictures and reads the files back with ReadPng, to pin both the pixels and
 * the form the encoder chooses: colour type, bit depth, palette order, tRNS and chunks. The
 * pattern helpers fill a picture by cycling through numbered colours, so a table row needs just a
 * count and a function from index to colour, and that function also gives expected values. Later
 * tests cover scale and margin, cutting, a drawn glyph, sizes that give no picture, and
 * compression.
 */
#include "export/PngWriter.h"
#include "support/Encoded.h"
#include "support/ImageFiles.h"
#include "render/canvas/DibCanvas.h"
#include "render/glyphs/GlyphBitmap.h"
#include "render/glyphs/GlyphFont.h"
#include "support/TestText.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>

namespace kanapix {
namespace {

using test::ReadPng;
using test::SamePixels;

// A canvas of count distinct colours (from colorOf), each used, when it has at least count pixels.
CDibCanvas Pattern(int width, int height, int count, Color (*colorOf)(int))
{
    CDibCanvas canvas;
    canvas.Create(width, height);
    // Colour i first turns up at pixel i, counting row by row, and the palette order check relies
    // on that.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.SetPixel(x, y, colorOf((y * width + x) % count));
    return canvas;
}

// Gives a different colour for each i from 0 to 255, as green alone is 255 - i; red wraps, so 7
// gives 3. Up to 16, the highest index used here, green is at least 239 and blue at most 108, so
// no colour is a grey that could do without a palette.
Color Colorful(int i)
{
    return MakeColor(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2 + 100));
}

// Palettes of 1, 2, 4 and 8 bits hold 2, 4, 16 and 256 entries, and the counts sit on both sides
// of each limit.
TEST(PngWriter, PicksTheSmallestFormThatHoldsTheColours)
{
    struct Case {
        const char* what;
        int count;
        Color (*colorOf)(int);
        int colorType;
        int bitDepth;
    };
    // In the 257 colours, index 256 wraps red to 0 but sets green to 1, so it does not repeat
    // index 0. Even greys are those a low depth can spell: 2 bits give steps of 255 / 3 = 0x55, 4
    // bits steps of 255 / 15 = 0x11. The 200 greys would take 8 bits either way, so no palette is
    // expected.
    const Case cases[] = {
        { "one colour", 1, Colorful, PNG_COLOR_TYPE_PALETTE, 1 },
        { "two colours", 2, Colorful, PNG_COLOR_TYPE_PALETTE, 1 },
        { "three colours", 3, Colorful, PNG_COLOR_TYPE_PALETTE, 2 },
        { "four colours", 4, Colorful, PNG_COLOR_TYPE_PALETTE, 2 },
        { "five colours", 5, Colorful, PNG_COLOR_TYPE_PALETTE, 4 },
        { "16 colours", 16, Colorful, PNG_COLOR_TYPE_PALETTE, 4 },
        { "17 colours", 17, Colorful, PNG_COLOR_TYPE_PALETTE, 8 },
        { "256 colours", 256, [](int i) { return MakeColor(static_cast<uint8_t>(i), 40, static_cast<uint8_t>(255 - i)); },
            PNG_COLOR_TYPE_PALETTE, 8 },
        { "257 colours", 257, [](int i) { return MakeColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7); },
            PNG_COLOR_TYPE_RGB, 8 },
        // Greys need no palette where their levels fit as few bits.
        { "black and white", 2, [](int i) { return i ? kWhite : kBlack; }, PNG_COLOR_TYPE_GRAY, 1 },
        { "four even greys", 4, [](int i) { return ColorFromRgb(0x555555u * static_cast<uint32_t>(i)); }, PNG_COLOR_TYPE_GRAY, 2 },
        { "sixteen even greys", 16, [](int i) { return ColorFromRgb(0x111111u * static_cast<uint32_t>(i)); }, PNG_COLOR_TYPE_GRAY, 4 },
        { "anti-aliased black on white", 200, [](int i) { return ColorFromRgb(0x010101u * static_cast<uint32_t>(i)); }, PNG_COLOR_TYPE_GRAY, 8 },
        // Three uneven greys would need 8 bits as grey, 2 as a palette.
        { "three uneven greys", 3, [](int i) { return ColorFromRgb(0x010101u * static_cast<uint32_t>(i * 100)); }, PNG_COLOR_TYPE_PALETTE, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 61 pixels fill no whole number of bytes at 1, 2 or 4 bits, so a partly used last byte is
        // tried too: at 1 bit, a row is 7 bytes and 5 bits.
        const CDibCanvas canvas = Pattern(61, 30, c.count, c.colorOf);
        const test::PngFile file = ReadPng(test::PngBytes(CPicture(canvas, 61, 30)));
        EXPECT_EQ(file.colorType, c.colorType);
        EXPECT_EQ(file.bitDepth, c.bitDepth);
        // Palette entries in the order the colours first appear.
        std::vector<Color> palette;
        // For grey and RGB the loop does not run, and the file has to come without a palette.
        for (int i = 0; c.colorType == PNG_COLOR_TYPE_PALETTE && i < c.count; ++i)
            palette.push_back(c.colorOf(i));
        EXPECT_EQ(file.palette, palette);
        EXPECT_FALSE(file.interlaced);
        EXPECT_TRUE(SamePixels(file.canvas, canvas));
    }
}

// A picture of count distinct colours with alpha (from argbOf), each used.
CRgbaPicture RgbaPattern(int width, int height, int count, Argb (*argbOf)(int))
{
    CRgbaPicture picture(width, height, Argb {});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, argbOf((y * width + x) % count));
    return picture;
}

// A grey tRNS can name one level as fully transparent; a palette's tRNS holds an alpha for each
// entry up to the last see-through one. Where neither can hold the picture, an alpha channel is
// expected.
TEST(PngWriter, KeepsTransparencyInTheSmallestFormThatHoldsIt)
{
    struct Case {
        const char* what;
        int count;
        Argb (*argbOf)(int);
        int colorType;
        int bitDepth;
        std::vector<std::string> chunks;
        // The alphas tRNS lists for a palette. Left empty in a palette row, it means that all
        // entries but the last are see-through, and the test then checks their count.
        std::vector<uint8_t> paletteAlpha;
    };
    const std::vector<std::string> palette = { "IHDR", "PLTE", "tRNS", "IDAT", "IEND" };
    const std::vector<std::string> noPalette = { "IHDR", "tRNS", "IDAT", "IEND" };
    const std::vector<std::string> alphaChannel = { "IHDR", "IDAT", "IEND" };
    // Grey with tRNS works for black on transparent white because no opaque pixel is white. It
    // cannot hold a grey that is also opaque elsewhere, an alpha of 0x80, or two transparent
    // greys, so those rows expect a palette. Transparent 0x000000 and 0x111111 stay two entries,
    // hence the alphas 0, 0. In the rows of 300, alpha wraps at 256 while the colour goes on, so
    // no pair repeats.
    const Case cases[] = {
        // Glyphs alone: the text colour and a transparent background.
        { "black text, transparent white", 2, [](int i) { return i ? Argb { 0xFF000000 } : Argb { 0x00FFFFFF }; }, PNG_COLOR_TYPE_GRAY, 1, noPalette, {} },
        { "navy text, transparent cream", 2, [](int i) { return i ? Argb { 0xFF000080 } : Argb { 0x00FFFADC }; }, PNG_COLOR_TYPE_PALETTE, 1, palette, { 0 } },
        // The opaque colour comes first in the picture and last in the palette.
        { "anti-aliased navy", 40, [](int i) { return i == 0 ? Argb { 0xFF000080 } : MakeArgb(static_cast<uint8_t>(i * 6), ColorFromRgb(0x000080)); },
            PNG_COLOR_TYPE_PALETTE, 8, palette, {} },
        { "greys half see-through", 2, [](int i) { return i ? Argb { 0x80000000 } : Argb { 0x00FFFFFF }; }, PNG_COLOR_TYPE_PALETTE, 1, palette, { 0, 0x80 } },
        { "two transparent greys", 3, [](int i) { return i == 2 ? Argb { 0xFF000000 } : MakeArgb(0, ColorFromRgb(0x111111u * static_cast<uint32_t>(i))); },
            PNG_COLOR_TYPE_PALETTE, 2, palette, { 0, 0 } },
        // tRNS would make the opaque pixels of the transparent grey transparent too.
        { "see-through letters on their own grey", 2, [](int i) { return i ? Argb { 0x00000000 } : Argb { 0xFF000000 }; }, PNG_COLOR_TYPE_PALETTE, 1, palette, { 0 } },
        { "a transparent white among white and black", 3,
            [](int i) { return std::array { Argb { 0xFFFFFFFF }, Argb { 0x00FFFFFF }, Argb { 0xFF000000 } }[static_cast<size_t>(i)]; },
            PNG_COLOR_TYPE_PALETTE, 2, palette, { 0 } },
        { "300 greys and alphas", 300, [](int i) { return MakeArgb(static_cast<uint8_t>(i), ColorFromRgb(0x010101u * static_cast<uint32_t>(i / 2))); },
            PNG_COLOR_TYPE_GRAY_ALPHA, 8, alphaChannel, {} },
        { "300 colours and alphas", 300, [](int i) { return MakeArgb(static_cast<uint8_t>(i), ColorFromRgb(0x000080u + static_cast<uint32_t>(i) * 0x100)); },
            PNG_COLOR_TYPE_RGB_ALPHA, 8, alphaChannel, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CRgbaPicture picture = RgbaPattern(61, 30, c.count, c.argbOf);
        const test::PngFile file = ReadPng(test::PngBytes(picture));
        EXPECT_EQ(file.colorType, c.colorType);
        EXPECT_EQ(file.bitDepth, c.bitDepth);
        EXPECT_EQ(file.chunks, c.chunks);
        // The 39 navies with alphas 6 to 234 take the first entries. Entries that tRNS does not
        // reach count as opaque, so the opaque navy can go last and needs no alpha, although it is
        // the first pixel.
        if (c.colorType == PNG_COLOR_TYPE_PALETTE && c.paletteAlpha.empty()) {
            // Every entry but the last one, the opaque colour.
            EXPECT_EQ(file.paletteAlpha.size(), static_cast<size_t>(c.count - 1));
            EXPECT_EQ(file.palette.back(), MakeColor(0, 0, 0x80));
        } else if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            EXPECT_EQ(file.paletteAlpha, c.paletteAlpha);
        }
        ASSERT_EQ(file.alpha.size(), size_t { 61 * 30 });
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 61; ++x) {
                const Argb want = picture.Pixel(x, y);
                const uint8_t alpha = file.alpha[static_cast<size_t>(y * 61 + x)];
                ASSERT_EQ(alpha, AlphaOf(want)) << x << ", " << y;
                // Under full transparency the colour is anyone's.
                if (alpha != 0) {
                    ASSERT_EQ(file.canvas.GetPixel(x, y), ColorOf(want)) << x << ", " << y;
                }
            }
    }
}

// Runs each row at nine pairs of scale and margin, and works out the wanted pixels from the index
// function rather than from the picture, so the scaling is checked against separate arithmetic.
TEST(PngWriter, AScaledFramedPictureReadsBackAsItsBlocks)
{
    // Rows are made once a block and packed with the margin; 7 pixels, margins
    // of 1 and 3 and scales of 3 and 5 put block and margin edges inside a byte.
    struct Form {
        int colorType;
        int bitDepth;
    };
    struct Case {
        const char* what;
        int count;
        Argb (*argbOf)(int);
        Argb background;
        Form plain; // without a margin
        Form framed; // with one: the margin is a colour too
    };
    // Where the margin's colour is already in the picture, the form stays. A fifth colour moves 2
    // bits to 4, and a 257th moves the palette to RGB: 00FF01 ends in 01, the other 256 in 07.
    // Around 300 opaque colours, a transparent margin is expected to turn RGB into RGB with alpha,
    // not RGB with tRNS.
    const Case cases[] = {
        { "black on white", 2, [](int i) { return i ? Argb { 0xFF000000 } : Argb { 0xFFFFFFFF }; }, Argb { 0xFFFFFFFF }, { PNG_COLOR_TYPE_GRAY, 1 },
            { PNG_COLOR_TYPE_GRAY, 1 } },
        { "four colours and a fifth around", 4, [](int i) { return Argb { 0xFF102030u + static_cast<uint32_t>(i) * 0x200000 }; }, Argb { 0xFF00A000 },
            { PNG_COLOR_TYPE_PALETTE, 2 }, { PNG_COLOR_TYPE_PALETTE, 4 } },
        { "navy on transparent cream", 2, [](int i) { return i ? Argb { 0xFF000080 } : Argb { 0x00FFFADC }; }, Argb { 0x00FFFADC }, { PNG_COLOR_TYPE_PALETTE, 1 },
            { PNG_COLOR_TYPE_PALETTE, 1 } },
        // The opaque margin goes behind the see-through colours in the palette.
        { "anti-aliased navy on opaque cream", 40, [](int i) { return MakeArgb(static_cast<uint8_t>(255 - i * 6), ColorFromRgb(0x000080)); }, Argb { 0xFFFFFADC },
            { PNG_COLOR_TYPE_PALETTE, 8 }, { PNG_COLOR_TYPE_PALETTE, 8 } },
        { "256 colours and another around", 256, [](int i) { return MakeArgb(0xFF, ColorFromRgb(static_cast<uint32_t>(i) << 8 | 0x07)); }, Argb { 0xFF00FF01 },
            { PNG_COLOR_TYPE_PALETTE, 8 }, { PNG_COLOR_TYPE_RGB, 8 } },
        { "300 greys and alphas", 300, [](int i) { return MakeArgb(static_cast<uint8_t>(i), ColorFromRgb(0x010101u * static_cast<uint32_t>(i / 2))); },
            Argb { 0x00FFFFFF }, { PNG_COLOR_TYPE_GRAY_ALPHA, 8 }, { PNG_COLOR_TYPE_GRAY_ALPHA, 8 } },
        { "300 colours in a see-through margin", 300, [](int i) { return MakeArgb(0xFF, ColorFromRgb(0x000080u + static_cast<uint32_t>(i) * 0x100)); },
            Argb { 0x00FFFADC }, { PNG_COLOR_TYPE_RGB, 8 }, { PNG_COLOR_TYPE_RGB_ALPHA, 8 } },
        { "300 colours and alphas", 300, [](int i) { return MakeArgb(static_cast<uint8_t>(i), ColorFromRgb(0x000080u + static_cast<uint32_t>(i) * 0x100)); },
            Argb { 0x00FFFADC }, { PNG_COLOR_TYPE_RGB_ALPHA, 8 }, { PNG_COLOR_TYPE_RGB_ALPHA, 8 } },
    };
    constexpr int kWidth = 7;
    // 42 rows would hold 294 pixels; the 43rd makes 301, so all 300 colours of the longest rows
    // occur.
    constexpr int kHeight = 300 / kWidth + 1;
    for (const Case& c : cases)
        for (const int scale : { 1, 3, 5 })
            for (const int margin : { 0, 1, 3 }) {
                SCOPED_TRACE(::testing::Message() << c.what << ", scale " << scale << ", margin " << margin);
                CRgbaPicture picture(kWidth, kHeight, scale, margin, c.background);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        picture.SetPixel(x, y, c.argbOf((y * kWidth + x) % c.count));
                const test::PngFile file = ReadPng(test::PngBytes(picture));
                // The margin counts in file pixels and is not scaled: 7 pixels at scale 3 with
                // margin 1 make 23.
                const int width = kWidth * scale + 2 * margin;
                ASSERT_EQ(file.canvas.GetWidth(), width);
                ASSERT_EQ(file.canvas.GetHeight(), kHeight * scale + 2 * margin);
                const Form form = margin > 0 ? c.framed : c.plain;
                EXPECT_EQ(file.colorType, form.colorType);
                EXPECT_EQ(file.bitDepth, form.bitDepth);
                // The margin's top-left pixel is the first colour to appear,
                // the first entry unless see-through colours go before it.
                if (file.colorType == PNG_COLOR_TYPE_PALETTE && margin > 0) {
                    // There is one tRNS alpha for each see-through entry. 39 of the 40 navies are
                    // see-through, so the opaque cream is entry 39, ahead of the opaque navy,
                    // which appears later. A transparent margin is see-through itself and seen
                    // first, so it is entry 0.
                    const size_t first = AlphaOf(c.background) == 0xFF ? file.paletteAlpha.size() : 0;
                    ASSERT_LT(first, file.palette.size());
                    EXPECT_EQ(file.palette[first], ColorOf(c.background));
                }
                for (int y = 0; y < file.canvas.GetHeight(); ++y)
                    for (int x = 0; x < width; ++x) {
                        const bool inside = x >= margin && y >= margin && x < margin + kWidth * scale && y < margin + kHeight * scale;
                        // Undoes margin and scale: at scale 3 and margin 1, file pixel (5, 8)
                        // belongs to column 1 of row 2, which is index 15 before the remainder. In
                        // the margin the division is not evaluated, so no negative index comes up.
                        const Argb want = inside ? c.argbOf(((y - margin) / scale * kWidth + (x - margin) / scale) % c.count) : c.background;
                        const uint8_t alpha = file.alpha[static_cast<size_t>(y * width + x)];
                        ASSERT_EQ(alpha, AlphaOf(want)) << x << ", " << y;
                        // Under full transparency the colour is anyone's.
                        if (alpha != 0) {
                            ASSERT_EQ(file.canvas.GetPixel(x, y), ColorOf(want)) << x << ", " << y;
                        }
                    }
            }
}

TEST(PngWriter, AnOpaquePictureIsTheSameFileWhicheverWayItComes)
{
    const CDibCanvas canvas = Pattern(61, 30, 5, Colorful);
    // Prepared from the canvas, or copied into a picture pixel by pixel.
    CRgbaPicture copied(61, 30, MakeArgb(0xFF, kWhite));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 61; ++x)
            copied.SetPixel(x, y, MakeArgb(0xFF, canvas.GetPixel(x, y)));
    // Whole files are compared, so chunks, palette order and compression have to agree too. The
    // empty options must leave size and colours alone for that.
    EXPECT_EQ(test::PngBytes(PrepareOutput(CPicture(canvas), {})), test::PngBytes(copied));
    const test::PngFile file = ReadPng(test::PngBytes(CPicture(canvas)));
    EXPECT_TRUE(std::all_of(file.alpha.begin(), file.alpha.end(), [](uint8_t alpha) { return alpha == 255; }));
}

// The lists have to match exactly, so an added chunk, such as text or a time stamp, fails here.
// Both pictures are opaque and so have no tRNS, and the grey one has no PLTE.
TEST(PngWriter, WritesOnlyTheCriticalChunks)
{
    const CDibCanvas colourful = Pattern(20, 10, 5, Colorful);
    EXPECT_EQ(ReadPng(test::PngBytes(CPicture(colourful, 20, 10))).chunks, (std::vector<std::string> { "IHDR", "PLTE", "IDAT", "IEND" }));
    const CDibCanvas grey = Pattern(20, 10, 2, [](int i) { return i ? kWhite : kBlack; });
    EXPECT_EQ(ReadPng(test::PngBytes(CPicture(grey, 20, 10))).chunks, (std::vector<std::string> { "IHDR", "IDAT", "IEND" }));
}

TEST(PngWriter, WritesTheTopLeftCutOfTheCanvasOnly)
{
    // Beyond the cut lie colours that would otherwise need a wider palette.
    CDibCanvas canvas = Pattern(400, 72, 256, [](int i) { return MakeColor(static_cast<uint8_t>(i), 1, 2); });
    // The two fills leave two colours inside the 38 x 24 cut, which fit 1 bit; counting the
    // pattern's 256 outside it would give 8.
    canvas.FillRect(0, 0, 38, 24, MakeColor(200, 0, 0));
    canvas.FillRect(1, 1, 37, 23, MakeColor(0, 0, 90));
    const test::PngFile file = ReadPng(test::PngBytes(CPicture(canvas, 38, 24)));
    EXPECT_EQ(file.canvas.GetWidth(), 38);
    EXPECT_EQ(file.canvas.GetHeight(), 24);
    EXPECT_EQ(file.bitDepth, 1);
    EXPECT_TRUE(SamePixels(file.canvas, test::Cut(canvas, 38, 24)));
}

// Compares the file with the glyph itself rather than with the canvas, so drawing and encoding are
// checked together.
TEST(PngWriter, AGlyphReadsBackPixelForPixel)
{
    CGlyphBitmap glyph;
    ASSERT_TRUE(glyph.LoadGlyph(140));
    CDibCanvas canvas;
    canvas.Create(glyph.GetWidth(), glyph.GetHeight());
    canvas.FillRect(0, 0, glyph.GetWidth(), glyph.GetHeight(), kWhite);
    DrawGlyph(canvas, 140, 0, 0, kBlack);
    const test::PngFile file = ReadPng(test::PngBytes(CPicture(canvas)));
    EXPECT_EQ(file.colorType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(file.bitDepth, 1);
    ASSERT_EQ(file.canvas.GetWidth(), glyph.GetWidth());
    for (int y = 0; y < glyph.GetHeight(); ++y)
        for (int x = 0; x < glyph.GetWidth(); ++x)
            ASSERT_EQ(file.canvas.GetPixel(x, y), glyph.GetPixel(x, y)) << x << ", " << y;
}

// Nothing to write is no picture to prepare, which callers see first; the
// writer takes only a picture.
TEST(PngWriter, NothingToWriteIsNoPicture)
{
    CDibCanvas empty;
    CDibCanvas canvas = Pattern(10, 5, 2, Colorful);
    EXPECT_FALSE(PrepareOutput(CPicture(empty, 1, 1), {}).IsValid());
    for (auto [width, height] : { std::pair { 0, 5 }, { 10, 0 }, { -1, 5 }, { 11, 5 }, { 10, 6 } }) {
        EXPECT_FALSE(PrepareOutput(CPicture(canvas, width, height), {}).IsValid()) << width << " x " << height;
#ifndef NDEBUG
        // Expected only without NDEBUG, as assert is compiled out otherwise. The second argument
        // has to match what the ending process prints, so the wording of the asserted condition
        // matters.
        EXPECT_DEATH(static_cast<void>(EncodePng(PrepareOutput(CPicture(canvas, width, height), {}))), "IsValid");
#endif
    }
    // The same canvas at its full size does encode, so the refusals above come from the sizes.
    EXPECT_FALSE(test::PngBytes(CPicture(canvas, 10, 5)).empty());
}

TEST(PngWriter, APlainPictureTakesAFewDozenBytes)
{
    // The widest, highest picture of one colour: a compressor that is
    // missing or misconfigured shows here.
    const CDibCanvas plain = Pattern(398, 72, 1, Colorful);
    // At 1 bit a row takes 50 bytes and a filter byte, so 72 rows make 3672 before compression.
    // Signature, IHDR, a one-entry PLTE, the IDAT frame and IEND take 72 of the 99 bytes allowed,
    // which leaves 27 for the compressed data.
    EXPECT_LT(test::PngBytes(CPicture(plain, 398, 72)).size(), 100u);
}

} // namespace
} // namespace kanapix
