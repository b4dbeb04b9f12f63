/*
 * Checks how PrepareOutput turns a generated picture into the RGBA picture that is written out:
 * scaled, framed by a margin, and with transparent or translucent colours. The first tests draw
 * small canvases from letters or computed colours and compare the result pixel by pixel. The
 * transparency tests go the other way: they lay the result over a background and expect the opaque
 * colours back within a small rounding error. The last two repeat this with text from
 * GeneratePicture, where the colours used to generate must also be the ones given to
 * PrepareOutput.
 */
#include "render/picture/OutputPicture.h"
#include "support/Colors.h"

#include "render/picture/Generator.h"
#include "support/TestFonts.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kanapix {
namespace {

using test::Sjis;

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
constexpr Color kNavy = MakeColor(0, 0, 128);
constexpr Color kCream = MakeColor(255, 250, 220);
// The margins drawn in this colour are read back as 'G', so it must stay equal to that entry of
// kLegend: 160 is 0xA0.
constexpr Color kGreen = MakeColor(0, 160, 0);

// Tiny pictures drawn as rows of letters. Opaque: R red, U blue, W white,
// K black, G green; transparent: '.'.
const std::map<char, Argb> kLegend = {
    { 'R', Argb { 0xFFFF0000 } }, { 'U', Argb { 0xFF0000FF } }, { 'W', Argb { 0xFFFFFFFF } }, { 'K', Argb { 0xFF000000 } }, { 'G', Argb { 0xFF00A000 } },
};

// Needs at least one row, and rows as long as the first, which sets the width. A letter that
// kLegend lacks, '.' included, makes at() throw, so canvases are drawn from opaque colours only.
CDibCanvas Draw(const std::vector<std::string>& rows)
{
    CDibCanvas canvas;
    canvas.Create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            canvas.SetPixel(static_cast<int>(x), static_cast<int>(y), ColorOf(kLegend.at(rows[y][x])));
        }
    return canvas;
}

// The picture as rows of letters, read a row at a time as the writers do;
// '.' for any fully transparent pixel, '?' for anything else. Each pixel
// read alone must be the same, and a row must end where the picture does.
std::vector<std::string> Letters(const CRgbaPicture& picture)
{
    // One extra element behind the row holds this marker. If ReadRow writes more than Width()
    // pixels, the marker changes and the check below reports the row.
    constexpr Argb kPastTheRow { 0x12345678 };
    std::vector<std::string> rows;
    std::vector<Argb> pixels(static_cast<size_t>(picture.Width()) + 1);
    for (int y = 0; y < picture.Height(); ++y) {
        // Set again before each read, so that an overrun is reported for the row that caused it
        // and not for the ones after it.
        pixels.back() = kPastTheRow;
        picture.ReadRow(y, pixels.data());
        EXPECT_EQ(pixels.back(), kPastTheRow) << "row " << y << " runs on";
        std::string row;
        for (int x = 0; x < picture.Width(); ++x) {
            const Argb pixel = pixels[static_cast<size_t>(x)];
            EXPECT_EQ(picture.Pixel(x, y), pixel) << x << ", " << y;
            // The letter starts from the alpha alone and a legend match replaces it. The legend
            // holds opaque colours only, so a fully transparent pixel stays '.' whatever colour it
            // carries, and a translucent one stays '?', which no expected picture contains.
            char letter = AlphaOf(pixel) == 0 ? '.' : '?';
            for (const auto& [name, argb] : kLegend)
                if (argb == pixel)
                    letter = name;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

// Both pictures use the letters of kLegend; expected may also hold '.' for full transparency.
struct ShapeCase {
    const char* what;
    std::vector<std::string> picture;
    OutputOptions options;
    std::vector<std::string> expected;
};

TEST(OutputPicture, ScalesAndFrames)
{
    // The margin is counted in output pixels and is not scaled. At scale 3 with a margin of 2, a 3
    // x 2 picture becomes 3 * 3 + 2 * 2 = 13 wide and 2 * 3 + 2 * 2 = 10 high.
    const ShapeCase cases[] = {
        { "as it is", { "RU" }, {}, { "RU" } },
        { "2 x 1 at scale 3", { "RU" }, { .scale = 3 }, { "RRRUUU", "RRRUUU", "RRRUUU" } },
        { "2 x 2 at scale 2", { "RU", "KW" }, { .scale = 2 }, { "RRUU", "RRUU", "KKWW", "KKWW" } },
        { "a margin of 2 around 3 x 1", { "RUK" }, { .margin = 2, .backColor = kGreen },
            { "GGGGGGG", "GGGGGGG", "GGRUKGG", "GGGGGGG", "GGGGGGG" } },
        { "scale 2 and a margin of 1", { "RU" }, { .scale = 2, .margin = 1, .backColor = kWhite },
            { "WWWWWW", "WRRUUW", "WRRUUW", "WWWWWW" } },
        { "scale 3 and a margin of 2", { "RUK", "KWR" }, { .scale = 3, .margin = 2, .backColor = kGreen },
            { "GGGGGGGGGGGGG", "GGGGGGGGGGGGG", "GGRRRUUUKKKGG", "GGRRRUUUKKKGG", "GGRRRUUUKKKGG", "GGKKKWWWRRRGG", "GGKKKWWWRRRGG",
                "GGKKKWWWRRRGG", "GGGGGGGGGGGGG", "GGGGGGGGGGGGG" } },
        { "a transparent margin", { "KW" }, { .margin = 1, .transparent = true, .textColor = kBlack, .backColor = kWhite },
            { "....", ".K..", "...." } },
        // Only the margin lets anything through.
        { "text alone in a transparent margin", { "KK" }, { .margin = 1, .transparent = true, .textColor = kBlack, .backColor = kWhite },
            { "....", ".KK.", "...." } },
        { "transparent at scale 2", { "WKW" }, { .scale = 2, .transparent = true, .textColor = kBlack, .backColor = kWhite },
            { "..KK..", "..KK.." } },
        // Nothing tells text from background: all of it is background.
        { "text the colour of the background", { "RR" }, { .transparent = true, .textColor = kRed, .backColor = kRed }, { ".." } },
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CDibCanvas canvas = Draw(c.picture);
        const CRgbaPicture out = PrepareOutput(CPicture(canvas), c.options);
        EXPECT_EQ(Letters(out), c.expected);
        // No case sets an alpha of its own, so the transparent option alone decides. The row whose
        // text pixels are all opaque still expects false, because its margin is clear.
        EXPECT_EQ(out.IsOpaque(), !c.options.transparent);
    }
}

TEST(OutputPicture, TheLargestOptionsStillMakeAPicture)
{
    // Every column and row a colour of its own: a block read from the wrong pixel shows.
    CDibCanvas canvas;
    // 398 columns do not fit in the 8 bits of red. The ninth bit of x goes into the lowest bit of
    // green and y takes the bits above it, at most 71 * 2 = 142, so no two pixels share a colour.
    canvas.Create(398, 72);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 398; ++x)
            canvas.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8 | y << 1), 7));
    const CRgbaPicture out = PrepareOutput(CPicture(canvas), { .scale = kMaxOutputScale, .margin = kMaxOutputMargin, .backColor = kBlue });
    // The literals 8 and 64 pin the two limits: raising kMaxOutputScale or kMaxOutputMargin fails
    // here until the numbers are changed too. The size expected is 3312 x 704.
    ASSERT_EQ(out.Width(), 398 * 8 + 128);
    ASSERT_EQ(out.Height(), 72 * 8 + 128);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            // The range is tested before dividing because integer division rounds toward zero: x =
            // 63 would give (63 - 64) / 8 = 0 and pass for the first column. Inside, x = 64 to 71
            // give column 0 and x = 72 gives column 1.
            const bool inside = x >= 64 && y >= 64 && x < 64 + 398 * 8 && y < 64 + 72 * 8;
            const Color want = inside ? canvas.GetPixel((x - 64) / 8, (y - 64) / 8) : kBlue;
            // ASSERT ends the test at the first wrong pixel; EXPECT could print over two million
            // failures.
            ASSERT_EQ(out.Pixel(x, y), MakeArgb(0xFF, want)) << x << ", " << y;
        }
}

TEST(OutputPicture, OptionsOutOfRangeOrNoPictureGiveNothing)
{
    const CDibCanvas canvas = Draw({ "RU" });
    // 9 and 65 lie one past the limits, and the check after the loop takes 8 and 64 together, so
    // both edges are covered from each side. A refusal shows as an invalid picture, not as an
    // exception.
    const OutputOptions refused[] = { { .scale = 0 }, { .scale = 9 }, { .scale = -1 }, { .margin = -1 }, { .margin = 65 } };
    for (const OutputOptions& options : refused)
        EXPECT_FALSE(PrepareOutput(CPicture(canvas), options).IsValid()) << options.scale << " " << options.margin;
    EXPECT_TRUE(PrepareOutput(CPicture(canvas), { .scale = 8, .margin = 64 }).IsValid());
    EXPECT_FALSE(PrepareOutput(CPicture(), {}).IsValid());
}

// Lays the picture over its background, as a viewer does, and compares it with the opaque picture.
::testing::AssertionResult CompositesBackToOpaque(const CPicture& opaque, Color text, Color back)
{
    // Scale and margin keep their defaults, so the output must have the size of the input and
    // pixels can be compared at the same coordinates.
    const CRgbaPicture transparent = PrepareOutput(opaque, { .transparent = true, .textColor = text, .backColor = back });
    if (transparent.Width() != opaque.Width() || transparent.Height() != opaque.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    int translucent = 0;
    for (int y = 0; y < opaque.Height(); ++y)
        for (int x = 0; x < opaque.Width(); ++x) {
            const Argb pixel = transparent.Pixel(x, y);
            const int alpha = AlphaOf(pixel);
            translucent += alpha != 0 && alpha != 255;
            // A visible pixel must carry the pure text colour, with its share of text in the alpha
            // alone. A mixed colour would bring a tint of the old background onto any other one.
            // The colour of a fully transparent pixel does not matter.
            if (alpha != 0 && ColorOf(pixel) != text)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is not the text colour";
            // When text and background are the same colour, everything counts as background and is
            // clear, so that case is exempt.
            if (opaque.Pixel(x, y) == text && text != back && alpha != 255)
                return ::testing::AssertionFailure() << "text pixel (" << x << ", " << y << ") is not opaque";
            for (int shift : { 16, 8, 0 }) {
                // Ordinary source-over blending per channel, in integers; adding 127 before
                // dividing by 255 rounds to nearest. Black at alpha 128 over white gives (0 * 128
                // + 255 * 127 + 127) / 255 = 127.
                const int over = static_cast<int>(ArgbOf(pixel) >> shift & 0xFF) * alpha + static_cast<int>(RgbOf(back) >> shift & 0xFF) * (255 - alpha);
                const int laid = (over + 127) / 255;
                const int was = static_cast<int>(RgbOf(opaque.Pixel(x, y)) >> shift & 0xFF);
                // One step of difference is allowed, since the share of text has been rounded to
                // an 8-bit alpha and the channel is rounded again here.
                if (std::abs(laid - was) > 1)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") laid over the background is " << laid
                                                         << " in a channel, opaque " << was;
            }
        }
    return ::testing::AssertionSuccess() << translucent << " translucent pixels";
}

// The last pair is the hard one: its channels differ by 4, 2 and 1, one of them in the other
// direction, so a pixel offers very few steps from which to recover the share of text.
const std::pair<Color, Color> kColourPairs[] = {
    { kBlack, kWhite },
    { kWhite, kBlack },
    { kNavy, kCream },
    { kRed, MakeColor(255, 255, 0) }, // they differ in green only
    { MakeColor(30, 144, 255), MakeColor(32, 32, 32) },
    { MakeColor(100, 100, 100), MakeColor(104, 98, 101) }, // hardly apart
};

TEST(OutputPicture, EveryShareOfTextLaidOverTheBackgroundIsTheOpaquePixel)
{
    // Text blended onto the background at every coverage, as fallback text is.
    for (const auto& [text, back] : kColourPairs) {
        CDibCanvas ramp;
        ramp.Create(256, 1);
        for (int coverage = 0; coverage < 256; ++coverage) {
            // Coverage 0 gives the background and 255 the text, rounded to nearest between them.
            // For the blue of navy on cream at coverage 51 this is (128 * 51 + 220 * 204 + 127) /
            // 255 = 202.
            const auto blend = [&](uint8_t t, uint8_t b) { return static_cast<uint8_t>((t * coverage + b * (255 - coverage) + 127) / 255); };
            ramp.SetPixel(coverage, 0, MakeColor(blend(RedOf(text), RedOf(back)), blend(GreenOf(text), GreenOf(back)), blend(BlueOf(text), BlueOf(back))));
        }
        EXPECT_TRUE(CompositesBackToOpaque(CPicture(ramp), text, back)) << std::hex << text << " on " << back;
    }
}

// Translucent colours: each pixel laid over any backdrop looks as the text
// colour laid by its share over the background colour, each with its alpha,
// laid over that backdrop would; the opaque options give the opaque picture.
TEST(OutputPicture, TranslucentColoursMixByTheTextsShare)
{
    struct Case {
        uint8_t textAlpha;
        uint8_t backAlpha;
    };
    // An alpha of 0 turns that colour into a hole: with 255 and 0 the backdrop shows around the
    // text, with 0 and 255 it shows through the text itself.
    const Case cases[] = { { 255, 128 }, { 128, 255 }, { 64, 200 }, { 255, 0 }, { 200, 0 }, { 0, 255 } };
    const std::pair<Color, Color> pairs[] = { { kBlack, kWhite }, { kNavy, kCream }, { kBlue, kRed } };
    for (const auto& [text, back] : pairs) {
        CDibCanvas ramp;
        ramp.Create(256, 1);
        // Works in doubles, unlike mix below, so that the expected values add little rounding of
        // their own.
        const auto blend = [](int t, int b, double share) { return t * share + b * (1 - share); };
        for (int coverage = 0; coverage < 256; ++coverage) {
            const auto mix = [&](uint8_t t, uint8_t b) { return static_cast<uint8_t>((t * coverage + b * (255 - coverage) + 127) / 255); };
            ramp.SetPixel(coverage, 0, MakeColor(mix(RedOf(text), RedOf(back)), mix(GreenOf(text), GreenOf(back)), mix(BlueOf(text), BlueOf(back))));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << std::hex << text << " on " << back << std::dec << ", alphas " << int(c.textAlpha) << " and " << int(c.backAlpha));
            // The transparent option stays unset; the two alphas alone ask for translucency.
            const CRgbaPicture out = PrepareOutput(CPicture(ramp), { .textColor = text, .backColor = back, .textAlpha = c.textAlpha, .backAlpha = c.backAlpha });
            ASSERT_TRUE(out.IsValid());
            for (const Color backdrop : { kBlack, kWhite, kGreen }) {
                // Steps of 5 keep the run short and still reach both ends, 0 and 255.
                for (int coverage = 0; coverage < 256; coverage += 5) {
                    const Argb pixel = out.Pixel(coverage, 0);
                    const double alpha = AlphaOf(pixel) / 255.0;
                    const double share = coverage / 255.0, at = c.textAlpha / 255.0, ab = c.backAlpha / 255.0;
                    // Takes RedOf, GreenOf or BlueOf and returns how far that channel of the
                    // result is from the expected one.
                    const auto channel = [&](uint8_t (*of)(Color)) {
                        const double shown = blend(of(ColorOf(pixel)), of(backdrop), alpha);
                        // Each colour is first laid over the backdrop with its own alpha, then the
                        // two are mixed by coverage. For opaque black on fully clear white over a
                        // white backdrop, coverage 85 is a share of 1/3: 0 * 1/3 + 255 * 2/3 =
                        // 170.
                        const double wanted = blend(static_cast<int>(blend(of(text), of(backdrop), at)), 0, share)
                            + blend(static_cast<int>(blend(of(back), of(backdrop), ab)), 0, 1 - share);
                        return std::abs(shown - wanted);
                    };
                    // The casts above drop fractions, and both the colour and the alpha of the
                    // pixel are rounded to 8 bits; 2.5 leaves room for these errors together.
                    EXPECT_LE(channel(RedOf), 2.5) << "coverage " << coverage;
                    EXPECT_LE(channel(GreenOf), 2.5) << "coverage " << coverage;
                    EXPECT_LE(channel(BlueOf), 2.5) << "coverage " << coverage;
                }
            }
        }
        // Fully opaque colours are the picture as it was generated.
        const CRgbaPicture opaque = PrepareOutput(CPicture(ramp), { .textColor = text, .backColor = back, .textAlpha = 255, .backAlpha = 255 });
        // With both alphas at 255 no tolerance applies: the colours must come through unchanged.
        EXPECT_TRUE(opaque.IsOpaque());
        for (int x = 0; x < 256; ++x)
            EXPECT_EQ(ColorOf(opaque.Pixel(x, 0)), ramp.GetPixel(x, 0));
    }
}

// Tests on this fixture generate their pictures with a named font; those above draw their own
// canvases and need none.
class OutputPictureOfText : public test::TestFontsSuite {
};

TEST_F(OutputPictureOfText, TransparentTextLaidOverTheBackgroundIsTheOpaquePicture)
{
    const char* const texts[] = { "かなぴくす", "漢字 ABC ∑", "ぽえーん。がいこくご ABC\n漢字とかなのまじったぶん\nkanapix 1.2 です。" };
    for (const char* utf8 : texts) {
        for (const auto& [text, back] : kColourPairs) {
            // Three texts, six colour pairs and two weights make 36 generated pictures.
            for (const bool bold : { false, true }) {
                const GenerationResult result = GeneratePicture({ Sjis(utf8), text, back, "IPAゴシック", bold });
                ASSERT_TRUE(result.Picture().IsValid()) << utf8;
                EXPECT_TRUE(CompositesBackToOpaque(result.Picture(), text, back)) << utf8 << std::hex << " " << text << " on " << back;
            }
        }
    }
}

TEST_F(OutputPictureOfText, GlyphsAreOpaqueTextAndTheRestFullyTransparent)
{
    const GenerationResult result = GeneratePicture({ Sjis("かな"), kNavy, kCream, "IPAゴシック", false });
    // These must be the colours the picture was generated with, as the share of text in a pixel is
    // worked out from them.
    const CRgbaPicture out = PrepareOutput(result.Picture(), { .transparent = true, .textColor = kNavy, .backColor = kCream });
    int text = 0, clear = 0;
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const Argb pixel = out.Pixel(x, y);
            // Counts only opaque pixels of exactly the text colour; a translucent or differently
            // coloured pixel falls into neither count.
            text += pixel == MakeArgb(0xFF, kNavy);
            clear += AlphaOf(pixel) == 0;
        }
    // Keeps an empty or completely filled picture from passing on the sum below.
    EXPECT_GT(text, 20);
    EXPECT_GT(clear, 20);
    // The counts cover the whole picture only if no pixel is partly transparent, so glyph edges
    // must be hard.
    EXPECT_EQ(text + clear, out.Width() * out.Height());
}

} // namespace
} // namespace kanapix
