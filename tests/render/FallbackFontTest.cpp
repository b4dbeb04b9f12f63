/*
 * Checks CFallbackFont's measuring, drawing and name resolution, mostly against an independent
 * calculation made directly with FreeType. A test builds a font from a face name and a bold flag,
 * measures or draws one Shift-JIS character on a small filled canvas, and compares the result with
 * ReferenceFace, with another CFallbackFont or with fixed numbers. The fixture tests run on a
 * prepared font set, so they can name exact families and files. The FallbackFontSystemFonts tests
 * take the machine's own fonts and skip when what they need is not installed.
 */
#include "render/canvas/DibCanvas.h"
#include "render/fonts/FallbackFont.h"
#include "render/fonts/FontEngine.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "render/text/TextEncoding.h"
#include "support/TestFonts.h"
#include "support/TestText.h"
#include "support/Colors.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kanapix {
namespace {

using test::Sjis;

constexpr int kCell = CFallbackFont::kCellHeight;
// Pure green marks pixels that drawing must not touch. Its green of 255 lies outside the 40 to 220
// range that blends of the clipping test's two colours can have, so a leftover sentinel inside a
// cell is noticed too.
constexpr Color kSentinel = MakeColor(0, 255, 0);

// FreeType's own view of a face at the size that a height of 24 asks for,
// worked out here from the font's tables.
class ReferenceFace {
public:
    // The file must have an OS/2 table, because both the size and the baseline come from its
    // Windows ascent and descent.
    explicit ReferenceFace(const std::string& file)
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, file.c_str(), 0, &m_face);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        const double cellUnits = os2->usWinAscent + os2->usWinDescent;
        // The size is in 1/64 points, and at 72 dpi a point is a pixel. For IPAGothic that is 24 *
        // 2048 / 2203 * 64, rounded to 1428. A width of 0 means the same as the height.
        FT_Set_Char_Size(m_face, 0, std::lround(kCell * m_face->units_per_EM / cellUnits * 64), 72, 72);
        // Rows from the cell's top down to the baseline. IPAGothic gives 24 * 1802 / 2203 = 19.63,
        // so its glyphs stand 20 rows down.
        m_baseline = static_cast<int>(std::lround(kCell * os2->usWinAscent / cellUnits));
    }
    ~ReferenceFace()
    {
        // The face goes first: closing the library also destroys the faces it still owns, and the
        // handle would then be dead.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // The object owns its two FreeType handles, and a copy would release them a second time.
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;

    // Returns 0, the index of the missing glyph, when the face has no glyph for the character. The
    // tests use that to prove which face lacks what.
    FT_UInt GlyphOf(char32_t c) const { return FT_Get_Char_Index(m_face, c); }

    // Loads with hinting and rounds the advance from 1/64 pixels to the nearest whole pixel: 1428
    // + 32 = 1460, shifted right by 6, is 22. Loading replaces the contents of the face's single
    // glyph slot, so nothing read from an earlier glyph survives the call.
    int Advance(FT_UInt glyph) const
    {
        FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT);
        return static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
    }

    // The canvas a cell drawn black on white at (x, top) must leave: white,
    // and each pixel of FreeType's coverage darkening it.
    void ExpectCell(const CDibCanvas& canvas, int x, int top, FT_UInt glyph) const
    {
        // A failed ASSERT leaves only this method; the calling test goes on.
        ASSERT_EQ(FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT), 0);
        const int width = static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
        ASSERT_EQ(FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = m_face->glyph->bitmap;
        ASSERT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
        // The bitmap's offsets describe the rendered image, so they are read after
        // FT_Render_Glyph.
        const int left = x + m_face->glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while canvas rows count downwards. With top
        // 2, baseline 20 and bitmap_top 18, the bitmap starts at row 4.
        const int bitmapTop = top + m_baseline - m_face->glyph->bitmap_top;
        int wrong = 0;
        for (int y = top; y < top + kCell; ++y) {
            for (int px = x; px < x + width; ++px) {
                int coverage = 0;
                const int col = px - left;
                const int row = y - bitmapTop;
                // The bitmap can be smaller than the cell or reach beyond it. Cell pixels outside
                // the bitmap have coverage 0 and must be white, and bitmap pixels outside the cell
                // are not looked at.
                if (col >= 0 && col < static_cast<int>(bitmap.width) && row >= 0 && row < static_cast<int>(bitmap.rows))
                    coverage = bitmap.buffer[row * bitmap.pitch + col];
                // Black over white leaves 255 minus the coverage in each channel, so coverage 64
                // gives a grey of 191. Other colour pairs would need another formula.
                const uint8_t level = static_cast<uint8_t>(255 - coverage);
                // Every mismatch is counted, but only the first five are printed, so a shifted
                // glyph does not flood the log.
                if (canvas.GetPixel(px, y) != MakeColor(level, level, level) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << px << "," << y << " is 0x" << std::hex << canvas.GetPixel(px, y) << ", coverage " << std::dec << coverage;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

private:
    FT_Library m_library { nullptr };
    FT_Face m_face { nullptr };
    int m_baseline { 0 };
};

CDibCanvas Filled(int width, int height, Color color)
{
    CDibCanvas canvas;
    canvas.Create(width, height);
    canvas.FillRect(0, 0, width, height, color);
    return canvas;
}

// Counts exact matches only; a pixel that is merely close to the colour, such as a smoothed edge,
// adds nothing.
int CountPixels(const CDibCanvas& canvas, Color color)
{
    int count = 0;
    for (int y = 0; y < canvas.GetHeight(); ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x)
            count += canvas.GetPixel(x, y) == color;
    return count;
}

class FallbackFontTest : public test::TestFontsSuite { };

TEST_F(FallbackFontTest, WidthIsTheHintedAdvanceAtTheSizeWhereTheWindowsMetricsSpanTheCell)
{
    const ReferenceFace gothic(test::kIpaGothicFile);
    const ReferenceFace pGothic(test::kIpaPGothicFile);
    for (const char* utf8 : { "A", "W", "j", "1", " ", "漢", "字", "ｱ", "！", "【" }) {
        // CFallbackFont takes Shift-JIS bytes, while FreeType looks glyphs up by Unicode code
        // point, so the same character is needed in both forms.
        const char32_t c = Cp932CharToCodePoint(Sjis(utf8));
        EXPECT_EQ(CFallbackFont("IPAGothic", false).MeasureCharacter(Sjis(utf8)), gothic.Advance(gothic.GlyphOf(c))) << utf8;
        EXPECT_EQ(CFallbackFont("IPAPGothic", false).MeasureCharacter(Sjis(utf8)), pGothic.Advance(pGothic.GlyphOf(c))) << utf8;
    }

    // IPAGothic: 2048 units per em, Windows ascent 1802 and descent 401, so
    // 24 pixels make 24 * 2048 / 2203 = 22.31 pixels per em. Its full-width
    // characters advance 2048 units (22.31 pixels, 22 whole), its half-width
    // ones 1024 (11.16, 11 whole).
    CFallbackFont font("IPAGothic", false);
    // Fixed numbers guard against an error shared by the font and ReferenceFace, which the
    // comparison above could not show.
    EXPECT_EQ(font.MeasureCharacter(Sjis("漢")), 22);
    EXPECT_EQ(font.MeasureCharacter("A"), 11);
    EXPECT_EQ(font.MeasureCharacter(" "), 11);
}

TEST_F(FallbackFontTest, CellIsOpaqueAndCoversExactlyItsWidthAnd24RowsClippedToTheCanvas)
{
    // Both colours have blue 90, so any mixture of them keeps blue at exactly 90, with red between
    // 20 and 200 and green between 40 and 220. Half coverage, for instance, gives about (110, 130,
    // 90).
    constexpr Color kText = MakeColor(200, 40, 90);
    constexpr Color kBack = MakeColor(20, 220, 90);
    struct Case {
        const char* character;
        bool bold;
        int x;
        int top;
    };
    // On the 40 by 36 canvas, the cell at (-6, -9) keeps its lower 15 rows, and the one at (30,
    // 20) keeps 10 columns and 16 rows. A write that wrapped round an edge would land on sentinel
    // pixels and fail.
    const Case cases[] = {
        { "漢", false, 5, 7 }, { "漢", true, 5, 7 }, { " ", false, 5, 7 },
        // Strokes that reach past the advance or below the cell are cut off with it.
        { "A", false, 5, 7 }, { "W", true, 5, 7 }, { "f", false, 5, 7 }, { "j", false, 5, 7 }, { "y", false, 5, 7 },
        { "漢", false, -6, -9 }, // off the top left
        { "漢", true, 30, 20 }, // off the bottom right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.character) + (c.bold ? " bold at " : " at ") + std::to_string(c.x) + "," + std::to_string(c.top));
        CFallbackFont font("IPAPGothic", c.bold);
        const int width = font.MeasureCharacter(Sjis(c.character));
        ASSERT_GT(width, 0);
        CDibCanvas canvas = Filled(40, 36, kSentinel);
        font.DrawCharacter(canvas, c.x, c.top, Sjis(c.character), kText, kBack);

        int ink = 0, blended = 0;
        for (int y = 0; y < canvas.GetHeight(); ++y) {
            for (int x = 0; x < canvas.GetWidth(); ++x) {
                const Color pixel = canvas.GetPixel(x, y);
                const bool inCell = x >= c.x && x < c.x + width && y >= c.top && y < c.top + kCell;
                if (!inCell) {
                    ASSERT_EQ(pixel, kSentinel) << "outside the cell at " << x << "," << y;
                    continue;
                }
                // Ink is the pure text colour, and blended is anything that is neither colour. A
                // drawn character must show both, which proves that its edges are smoothed.
                ink += pixel == kText;
                blended += pixel != kText && pixel != kBack;
                ASSERT_TRUE(RedOf(pixel) >= 20 && RedOf(pixel) <= 200 && GreenOf(pixel) >= 40 && GreenOf(pixel) <= 220 && BlueOf(pixel) == 90)
                    << "not between text and background at " << x << "," << y << ": 0x" << std::hex << pixel;
            }
        }
        // A space still paints its cell: with no ink and no blend, each visible cell pixel must be
        // the background colour.
        if (std::string(c.character) == " ") {
            EXPECT_EQ(ink + blended, 0);
        } else {
            EXPECT_GT(ink, 0);
            EXPECT_GT(blended, 0);
        }
    }

    // Drawing on a canvas that was never created must do nothing, and in particular must not
    // create it.
    CDibCanvas empty;
    CFallbackFont("IPAPGothic", false).DrawCharacter(empty, 0, 0, Sjis("漢"), kText, kBack);
    EXPECT_TRUE(empty.IsNull());
}

TEST_F(FallbackFontTest, StrokesAreFreeTypeCoverageStandingOnTheWindowsBaseline)
{
    const ReferenceFace gothic(test::kIpaGothicFile);
    CFallbackFont font("IPAGothic", false);
    for (const char* utf8 : { "A", "g", "漢", "ぽ" }) {
        SCOPED_TRACE(utf8);
        CDibCanvas canvas = Filled(40, 30, kWhite);
        font.DrawCharacter(canvas, 3, 2, Sjis(utf8), kBlack, kWhite);
        gothic.ExpectCell(canvas, 3, 2, gothic.GlyphOf(Cp932CharToCodePoint(Sjis(utf8))));
    }
}

TEST_F(FallbackFontTest, BoldWithoutABoldFaceIsTheSameFaceOnePixelWiderWithMoreInk)
{
    CFallbackFont normal("IPAGothic", false);
    CFallbackFont bold("IPAGothic", true);
    // The same file for both weights shows that the boldness is made from the regular outlines and
    // not read from a bold font.
    EXPECT_EQ(bold.ResolvedFile(), normal.ResolvedFile());
    for (const char* utf8 : { "A", "漢", "字" }) {
        SCOPED_TRACE(utf8);
        const int width = normal.MeasureCharacter(Sjis(utf8));
        EXPECT_EQ(bold.MeasureCharacter(Sjis(utf8)), width + 1);
        CDibCanvas thin = Filled(30, kCell, kWhite);
        CDibCanvas thick = Filled(30, kCell, kWhite);
        normal.DrawCharacter(thin, 0, 0, Sjis(utf8), kBlack, kWhite);
        bold.DrawCharacter(thick, 0, 0, Sjis(utf8), kBlack, kWhite);
        // Only fully black pixels count, so slightly darker edges are not enough: the strokes
        // themselves must grow, by more than 10 pixels.
        EXPECT_GT(CountPixels(thick, kBlack), CountPixels(thin, kBlack) + 10);
    }
}

TEST_F(FallbackFontTest, NamesResolveToAnInstalledJapaneseFaceOfTheirKind)
{
    struct Case {
        const char* name;
        const char* family;
    };
    const Case cases[] = {
        { "IPAGothic", "IPAゴシック" },
        { "ipa gothic", "IPAゴシック" },
        { "IPA P明朝", "IPA P明朝" },
        // Proportional gothic for the default face and its relatives.
        { "ＭＳ Ｐゴシック", "IPA Pゴシック" },
        { "MS PGothic", "IPA Pゴシック" },
        { "MS UI Gothic", "IPA Pゴシック" },
        // Fixed-width gothic, and mincho.
        { "ＭＳ ゴシック", "IPAゴシック" },
        { "MS Gothic", "IPAゴシック" },
        { "ＭＳ 明朝", "IPA明朝" },
        { "ＭＳ Ｐ明朝", "IPA P明朝" },
        // Unknown, empty, or installed but without kana and kanji.
        { "NoSuchFace", "IPA Pゴシック" },
        { "", "IPA Pゴシック" },
        { "DejaVu Sans", "IPA Pゴシック" },
    };
    for (const Case& c : cases) {
        // Asking for bold must not move a name to another family, even where the family has no
        // bold file.
        for (bool bold : { false, true }) {
            CFallbackFont font(c.name, bold);
            EXPECT_EQ(font.ResolvedFamily(), c.family) << c.name << (bold ? " bold" : "");
        }
    }
    EXPECT_EQ(CFallbackFont("IPAGothic", false).ResolvedFile(), test::kIpaGothicFile);
}

TEST_F(FallbackFontTest, CharacterTheFaceLacksIsDrawnWithAFaceThatHasIt)
{
    // ∑ (0x87 0x94) is one of the few Shift-JIS signs that IPAGothic lacks; DejaVu Sans has it.
    const std::string sum = "\x87\x94";
    ASSERT_EQ(Cp932CharToCodePoint(sum), U'∑');
    const ReferenceFace gothic(test::kIpaGothicFile);
    const ReferenceFace dejaVu(test::kDejaVuSansFile);
    ASSERT_EQ(gothic.GlyphOf(U'∑'), 0u);
    ASSERT_NE(dejaVu.GlyphOf(U'∑'), 0u);
    // The two advances must differ, or the width check below could not tell the borrowed glyph
    // from IPAGothic's missing glyph.
    ASSERT_NE(dejaVu.Advance(dejaVu.GlyphOf(U'∑')), gothic.Advance(0));

    CFallbackFont font("IPAGothic", false);
    EXPECT_EQ(font.MeasureCharacter(sum), dejaVu.Advance(dejaVu.GlyphOf(U'∑')));
    CDibCanvas canvas = Filled(30, 28, kWhite);
    font.DrawCharacter(canvas, 1, 2, sum, kBlack, kWhite);
    // The reference is DejaVu Sans with its own size and baseline, so a borrowed glyph is scaled
    // by the metrics of the face it comes from, not by those of the chosen face.
    dejaVu.ExpectCell(canvas, 1, 2, dejaVu.GlyphOf(U'∑'));
    // Borrowing a glyph does not change which face the font reports.
    EXPECT_EQ(font.ResolvedFamily(), "IPAゴシック");
}

TEST_F(FallbackFontTest, CharacterNoFaceHasIsTheChosenFacesMissingGlyph)
{
    const ReferenceFace gothic(test::kIpaGothicFile);
    CFallbackFont font("IPAGothic", false);
    // A bare LF and other control bytes, and a user-defined character (private use).
    for (const std::string character : { "\n", "\x01", "\x7F", "\xF0\x40" }) {
        SCOPED_TRACE(::testing::PrintToString(character));
        // Glyph 0 confirms that IPAGothic lacks the character; the expected width and picture are
        // then those of its glyph 0.
        ASSERT_EQ(gothic.GlyphOf(Cp932CharToCodePoint(character)), 0u);
        EXPECT_EQ(font.MeasureCharacter(character), gothic.Advance(0));
        CDibCanvas canvas = Filled(30, 28, kWhite);
        font.DrawCharacter(canvas, 1, 2, character, kBlack, kWhite);
        gothic.ExpectCell(canvas, 1, 2, 0);
    }
    // Bytes that are no character stand for ・, as the system code page has it.
    EXPECT_EQ(font.MeasureCharacter("\x82"), gothic.Advance(gothic.GlyphOf(U'・')));
}

TEST_F(FallbackFontTest, AConfigurationThatDoesNotLoadChangesNothing)
{
    EXPECT_FALSE(UseFontConfiguration(KANAPIX_TEST_DATA_DIR "/fonts/no-such-fonts.conf"));
    EXPECT_EQ(CFallbackFont("NoSuchFace", false).ResolvedFamily(), "IPA Pゴシック");
    // The four IPA families are still there, so the failed load has not emptied or replaced the
    // font set in use.
    EXPECT_EQ(ListFallbackFaces().size(), 4u);
}

// On whatever fonts the machine has: a name always lands on a face the list offers.
TEST(FallbackFontSystemFonts, NamesResolveToAListedJapaneseFace)
{
    const std::vector<std::string> faces = ListFallbackFaces();
    if (faces.empty())
        GTEST_SKIP() << "no installed font draws Japanese";
    for (const char* name : { "ＭＳ Ｐゴシック", "MS UI Gothic", "ＭＳ ゴシック", "ＭＳ 明朝", "NoSuchFace", "DejaVu Sans" }) {
        CFallbackFont font(name, false);
        EXPECT_NE(std::find(faces.begin(), faces.end(), font.ResolvedFamily()), faces.end()) << name << " -> " << font.ResolvedFamily();
        EXPECT_GT(font.MeasureCharacter(Sjis("漢")), 0) << name;
    }
}

// With the system's own configuration, whose rules (Debian's 90-synthetic.conf
// among them) answer a bold request for a face without a bold file by
// calling the regular face bold.
TEST(FallbackFontSystemFonts, BoldWidensEveryListedFaceWithoutABoldFileByOnePixelACharacter)
{
    const std::vector<std::string> faces = ListFallbackFaces();
    if (faces.empty())
        GTEST_SKIP() << "no installed font draws Japanese";
    const std::string text = Sjis("AB漢字");
    // None of the four characters is kana, so all of them are drawn with the fallback font and
    // each one adds its own extra pixel in bold.
    constexpr int kFallbackCharacters = 4;
    int withoutBoldFile = 0;
    for (const std::string& face : faces) {
        SCOPED_TRACE(face);
        const GenerationResult normal = GeneratePicture({ text, kBlack, kWhite, face, false });
        const GenerationResult bold = GeneratePicture({ text, kBlack, kWhite, face, true });
        ASSERT_FALSE(normal.canvas.IsNull());
        ASSERT_FALSE(bold.canvas.IsNull());
        EXPECT_FALSE(test::SamePixels(normal.canvas, bold.canvas)) << "bold changes nothing";
        // Equal files mean that the face has no bold file of its own. A real bold file has its own
        // advances, so the exact width is checked only here.
        if (CFallbackFont(face, true).ResolvedFile() == CFallbackFont(face, false).ResolvedFile()) {
            ++withoutBoldFile;
            EXPECT_EQ(bold.nPictureWidth, normal.nPictureWidth + kFallbackCharacters);
        }
    }
    // At least one face must have gone through the width check; otherwise the test would pass
    // without having tested it.
    EXPECT_GT(withoutBoldFile, 0);
}

TEST(FallbackFontSystemFonts, DefaultFaceIsTheStandInForTheWindowsPGothicWhenThatIsMissing)
{
    const std::vector<std::string> faces = ListFallbackFaces();
    const std::vector<std::string> standIn = InstalledFamilyNames(kDefaultFaceStandIn);
    if (standIn.empty() || std::find(faces.begin(), faces.end(), kDefaultFallbackFace) != faces.end())
        GTEST_SKIP() << "needs IPAPGothic and no \"ＭＳ Ｐゴシック\"";
    const int index = DefaultFallbackFaceIndex(faces);
    ASSERT_GE(index, 0);
    // An installed family can have several names, Latin and Japanese, while the list shows one of
    // them, so a match with any name will do.
    EXPECT_NE(std::find(standIn.begin(), standIn.end(), faces[static_cast<size_t>(index)]), standIn.end()) << faces[static_cast<size_t>(index)];
    EXPECT_EQ(DefaultFace(), faces[static_cast<size_t>(index)]);
}

// Fonts of every CJK region cover Japanese; a character the chosen face
// lacks comes from one made for Japanese all the same.
class FallbackFontCjkTest : public test::TestFontsSuite {
protected:
    // GoogleTest runs this once before the suite's tests, in place of a function of the same name
    // in the base class. The IPA fonts must stay available beside these directories, because the
    // test still resolves IPAGothic.
    static void SetUpTestSuite()
    {
        test::TestFontsSuite::UseFonts("<dir>/usr/share/fonts/truetype/droid</dir>"
                                       "<dir>/usr/share/fonts/opentype/noto</dir>");
    }
};

TEST_F(FallbackFontCjkTest, CharacterTheFaceLacksComesFromAFaceMadeForJapanese)
{
    // Both are required: Noto Sans CJK JP is the expected source, and Droid Sans Fallback is a
    // rival that must not be picked.
    if (InstalledFamilyNames("Noto Sans CJK JP").empty() || InstalledFamilyNames("Droid Sans Fallback").empty())
        GTEST_SKIP() << "needs fonts-noto-cjk and fonts-droid-fallback";
    const std::string sum = "\x87\x94"; // ∑, which the IPA faces lack
    for (bool bold : { false, true }) {
        CFallbackFont font("IPAGothic", bold);
        CFallbackFont noto("Noto Sans CJK JP", bold);
        EXPECT_EQ(font.ResolvedFamily(), "IPAゴシック");
        // The borrowed character must look as if the Japanese Noto face had been named directly,
        // in width and in pixels. The loop repeats this in bold, so the weight asked for has to
        // carry over to the borrowed face.
        EXPECT_EQ(font.MeasureCharacter(sum), noto.MeasureCharacter(sum));
        CDibCanvas fromFallback = Filled(40, 28, kWhite);
        CDibCanvas fromNoto = Filled(40, 28, kWhite);
        font.DrawCharacter(fromFallback, 1, 2, sum, kBlack, kWhite);
        noto.DrawCharacter(fromNoto, 1, 2, sum, kBlack, kWhite);
        EXPECT_TRUE(test::SamePixels(fromFallback, fromNoto)) << (bold ? "bold" : "normal");
    }
}

} // namespace
} // namespace kanapix
