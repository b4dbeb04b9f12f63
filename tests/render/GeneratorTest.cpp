#include "render/fonts/FallbackFont.h"
#include "render/picture/Generator.h"
#include "render/glyphs/GlyphFont.h"
#include "support/Colors.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

using test::GlyphRun;
using test::SamePixels;
using test::Sjis;

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kNavy = MakeColor(0, 0, 128);
// An installed face chosen explicitly, so that widths do not depend on the machine's preferences.
constexpr const char* kFace = "IPAGothic";

GenerationResult Generate(const std::string& sjis, Color text = kBlack, Color back = kWhite)
{
    return GeneratePicture({ sjis, text, back, kFace, false });
}

int FallbackWidth(std::string_view sjisCharacter)
{
    CFallbackFont font(kFace, false);
    return font.MeasureCharacter(sjisCharacter);
}

// The canvas expected from glyphs alone: background, then each glyph at its place.
CDibCanvas Expected(std::initializer_list<std::tuple<int, int, int>> glyphs, Color text = kBlack, Color back = kWhite)
{
    CDibCanvas canvas;
    canvas.Create(400, 72);
    canvas.FillRect(0, 0, 400, 72, back);
    for (auto [id, x, y] : glyphs)
        DrawGlyph(canvas, id, x, y, text);
    return canvas;
}

TEST(Generator, VoicedKanaIsTheBaseGlyphFollowedByTheMarkGlyph)
{
    const GenerationResult result = Generate(Sjis("がい"), kNavy, kRed);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_FALSE(result.canvas.IsNull());
    EXPECT_EQ(result.canvas.GetWidth(), 400);
    EXPECT_EQ(result.canvas.GetHeight(), 72);
    EXPECT_EQ(result.nPictureWidth, 38);
    EXPECT_EQ(result.nPictureHeight, 24);
    EXPECT_TRUE(SamePixels(result.canvas, Expected({ { 140, 1, 1 }, { 132, 19, 1 }, { 139, 27, 1 } }, kNavy, kRed)));

    // Written as separate characters, in full-width or half-width form, the same picture.
    for (const char* spelling : { "か゛い", "ｶﾞｲ", "カ゛イ" }) {
        const GenerationResult other = Generate(Sjis(spelling), kNavy, kRed);
        EXPECT_EQ(other.nPictureWidth, 38) << spelling;
        EXPECT_TRUE(SamePixels(other.canvas, result.canvas)) << spelling;
    }
}

TEST(Generator, SemiVoicedKanaTakeTheSemiVoicedMark)
{
    const GenerationResult result = Generate(Sjis("ぱば"));
    // ぱ = 134 + 160 (advances 22 + 12), ば = 134 + 132 (22 + 8)
    EXPECT_TRUE(SamePixels(result.canvas, Expected({ { 134, 1, 1 }, { 160, 23, 1 }, { 134, 35, 1 }, { 132, 57, 1 } })));
    EXPECT_EQ(result.nPictureWidth, 64);
}

TEST(Generator, LinesStartTwentyFourPixelsApart)
{
    struct Case {
        const char* text;
        int height;
        std::initializer_list<std::tuple<int, int, int>> glyphs;
    };
    const Case cases[] = {
        { "か\n", 48, { { 140, 1, 1 } } },
        { "\nか", 48, { { 140, 1, 25 } } },
        { "か\nい\nく", 72, { { 140, 1, 1 }, { 139, 1, 25 }, { 146, 1, 49 } } },
        { "い\nかか", 48, { { 139, 1, 1 }, { 140, 1, 25 }, { 140, 19, 25 } } },
    };
    for (const Case& c : cases) {
        const GenerationResult result = Generate(Sjis(c.text));
        EXPECT_TRUE(result.messages.empty()) << c.text;
        EXPECT_EQ(result.nPictureHeight, c.height) << c.text;
        EXPECT_TRUE(SamePixels(result.canvas, Expected(c.glyphs))) << c.text;
    }
    // A CR as the very last byte ends the line and the walk: the empty line still counts.
    EXPECT_EQ(Generate(Sjis("か") + "\r").nPictureHeight, 48);
    // The widest line gives the width.
    EXPECT_EQ(Generate(Sjis("い\nかか\nく")).nPictureWidth, 36);
}

TEST(Generator, TheRightLimitIsExact)
{
    // 16 hi (24 each) and to (14): 398, pen x ends at 399.
    const GenerationResult fits = Generate(GlyphRun(398));
    EXPECT_TRUE(fits.messages.empty());
    EXPECT_EQ(fits.nPictureWidth, 398);
    const GenerationResult fitsOnThirdLine = Generate(Sjis("か\n\n") + GlyphRun(398));
    EXPECT_EQ(fitsOnThirdLine.nPictureWidth, 398);
    EXPECT_EQ(fitsOnThirdLine.nPictureHeight, 72);

    const GenerationResult tooWide = Generate(GlyphRun(400));
    EXPECT_EQ(tooWide.messages, std::vector { GenerationMessage::LineTooWide });
    EXPECT_TRUE(tooWide.canvas.IsNull());
}

TEST(Generator, AVoicedKanaWhoseMarkDoesNotFitFails)
{
    // Pen x 377 after the run; ga's base ends at 395, its mark would end at 403.
    std::vector<CDibCanvas> shown;
    const GenerationResult result = GeneratePicture({ GlyphRun(376) + Sjis("が"), kBlack, kWhite, kFace, false },
        [&](GenerationMessage, const CDibCanvas& canvas) { shown.push_back(canvas); });
    EXPECT_EQ(result.messages, std::vector { GenerationMessage::LineTooWide });
    EXPECT_TRUE(result.canvas.IsNull());
    ASSERT_EQ(shown.size(), 1u);
    // While the message is up the canvas shows the base glyph but not the mark.
    CDibCanvas base = Expected({ { 140, 377, 1 } });
    GeneratePicture({ GlyphRun(376), kBlack, kWhite, kFace, false }).canvas.CopyTo(base, 0, 0, 377, 72);
    EXPECT_TRUE(SamePixels(shown[0], base));
}

TEST(Generator, FallbackTextFitsUpToTheRightLimit)
{
    // Glyph advances are even and pen x starts at 1, so a character of even
    // width can end a line on 399 exactly and one of odd width on 400.
    constexpr const char* kProportional = "IPAPGothic";
    CFallbackFont font(kProportional, false);
    std::string even, odd;
    for (char c = '!'; c <= '~'; ++c) {
        const std::string character(1, c);
        (font.MeasureCharacter(character) % 2 ? odd : even) = character;
    }
    ASSERT_FALSE(even.empty() || odd.empty()) << "no ASCII character of each parity in " << kProportional;
    const auto run = [&](int total, const std::string& last) {
        return GeneratePicture({ GlyphRun(total) + last, kBlack, kWhite, kProportional, false });
    };
    const GenerationResult at399 = run(398 - font.MeasureCharacter(even), even);
    EXPECT_TRUE(at399.messages.empty());
    EXPECT_EQ(at399.nPictureWidth, 398);
    const GenerationResult at400 = run(399 - font.MeasureCharacter(odd), odd);
    EXPECT_EQ(at400.messages, std::vector { GenerationMessage::LineTooWide });
    EXPECT_TRUE(at400.canvas.IsNull());
}

TEST(Generator, FallbackCellsFillTheLineFromOneRowAboveTheGlyphTop)
{
    const std::string text = Sjis("漢\n\n漢");
    const int width = FallbackWidth(Sjis("漢"));
    ASSERT_GT(width, 0);
    const GenerationResult result = Generate(text, kRed, kWhite);
    ASSERT_TRUE(result.messages.empty());
    EXPECT_EQ(result.nPictureWidth, width);
    EXPECT_EQ(result.nPictureHeight, 72);
    // Ink (anything but the background) lies only inside the cells at rows 0-23 and 48-71.
    int ink = 0;
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (result.canvas.GetPixel(x, y) == kWhite)
                continue;
            ++ink;
            EXPECT_TRUE(x >= 1 && x < 1 + width && (y < 24 || y >= 48)) << x << "," << y;
        }
    }
    EXPECT_GT(ink, 40);
}

TEST(Generator, SpacesAreAPictureOfTheBackgroundColour)
{
    const GenerationResult result = Generate("   ", kBlack, kRed);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.nPictureWidth, 3 * FallbackWidth(" "));
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(result.canvas.GetPixel(x, y), kRed);
}

TEST(Generator, OddBytesAreCharactersOfTheirOwn)
{
    // A bare LF, and a lead byte at the very end, are drawn with the fallback font.
    const GenerationResult lf = Generate("\n");
    EXPECT_EQ(lf.nPictureWidth, FallbackWidth("\n"));
    const GenerationResult lead = Generate(Sjis("か") + "\x82");
    EXPECT_EQ(lead.nPictureWidth, 18 + FallbackWidth("\x82"));
    EXPECT_EQ(lead.nPictureHeight, 24);
}

TEST(Generator, NothingToDrawOrTooManyLines)
{
    struct Case {
        std::string text;
        std::vector<GenerationMessage> messages;
    };
    const Case cases[] = {
        { "", { GenerationMessage::NoSourceText } },
        { "\r\n", { GenerationMessage::NoSourceText } },
        { "\r\n\r\n", { GenerationMessage::NoSourceText } },
        { "\r\n\r\n\r\n", { GenerationMessage::LineTooWide, GenerationMessage::NoSourceText } },
        { Sjis("か\nか\nか\n"), { GenerationMessage::LineTooWide } },
        { Sjis("か\nか\nか\nか"), { GenerationMessage::LineTooWide } },
    };
    for (const Case& c : cases) {
        std::vector<GenerationMessage> shown;
        const GenerationResult result = GeneratePicture({ c.text, kBlack, MakeColor(0, 200, 0), kFace, false },
            [&](GenerationMessage message, const CDibCanvas& canvas) {
                // A second message comes after the failure has painted the canvas white.
                if (!shown.empty()) {
                    for (int y = 0; y < 72; ++y)
                        for (int x = 0; x < 400; ++x)
                            ASSERT_EQ(canvas.GetPixel(x, y), kWhite);
                }
                shown.push_back(message);
            });
        EXPECT_EQ(result.messages, c.messages) << c.text.size();
        EXPECT_EQ(shown, c.messages);
        EXPECT_TRUE(result.canvas.IsNull());
    }
}

TEST(Generator, AnEmptyFaceMeansTheDefaultFace)
{
    const GenerationResult named = GeneratePicture({ "ABC", kBlack, kWhite, "ＭＳ Ｐゴシック", false });
    const GenerationResult unnamed = GeneratePicture({ "ABC", kBlack, kWhite, "", false });
    EXPECT_EQ(named.nPictureWidth, unnamed.nPictureWidth);
    EXPECT_TRUE(SamePixels(named.canvas, unnamed.canvas));
}

// Kana alone never needs the font engine; any other character does.
TEST(Generator, TellsWhetherTheTextNeedsTheFallbackFont)
{
    struct Case {
        std::string sjis;
        bool needs;
    };
    const Case cases[] = {
        { "", false },
        { Sjis("ぽえーん。「がぱ」ｶﾞ"), false },
        { Sjis("か\nき\n"), false },
        { Sjis("かA"), true },
        { Sjis("か\n漢"), true },
        { Sjis(" "), true },
        { "\x82\xA9\x82", true }, // a lead byte at the very end
        { "\r\x82\xA9", false }, // the byte after a CR is passed over: the rest is "\xA9", ｩ
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsFallbackFont(c.sjis), c.needs) << ::testing::PrintToString(c.sjis);
}

} // namespace
} // namespace kanapix
