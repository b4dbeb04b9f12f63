#include "render/canvas/DibCanvas.h"
#include "render/glyphs/GlyphBitmap.h"
#include "render/glyphs/GlyphFont.h"
#include "render/glyphs/GlyphResources.h"
#include "render/text/TextEncoding.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace kanapix {
namespace {

std::string Sjis(const char* utf8)
{
    auto bytes = Utf8ToCp932(utf8);
    EXPECT_TRUE(bytes.has_value()) << utf8;
    return bytes.value_or("");
}

struct LookupCase {
    const char* characters; // UTF-8, each character looked up alone
    int glyphId;
    int voicingMark;
};

// The whole character table, written independently of the one in the code.
const LookupCase kTable[] = {
    { "ゆユﾕ", 129, 0 }, { "あアｱ", 130, 0 }, { "ーｰ", 131, 0 }, { "゛ﾞ", 132, 0 }, { "えエｴ", 133, 0 },
    { "はハﾊ", 134, 0 }, { "ばバ", 134, 1 }, { "ぱパ", 134, 2 },
    { "へヘﾍ", 135, 0 }, { "べベ", 135, 1 }, { "ぺペ", 135, 2 },
    { "ひヒﾋ", 136, 0 }, { "びビ", 136, 1 }, { "ぴピ", 136, 2 },
    { "ほホﾎ", 137, 0 }, { "ぼボ", 137, 1 }, { "ぽポ", 137, 2 },
    { "ふフﾌ", 138, 0 }, { "ぶブ", 138, 1 }, { "ぷプ", 138, 2 },
    { "いイｲ", 139, 0 }, { "かカｶ", 140, 0 }, { "がガ", 140, 1 }, { "「｢", 141, 0 }, { "」｣", 142, 0 },
    { "けケｹ", 143, 0 }, { "げゲ", 143, 1 }, { "きキｷ", 144, 0 }, { "ぎギ", 144, 1 },
    { "こコｺ", 145, 0 }, { "ごゴ", 145, 1 }, { "くクｸ", 146, 0 }, { "ぐグ", 146, 1 },
    { "まマﾏ", 147, 0 }, { "。｡", 148, 0 }, { "めメﾒ", 149, 0 }, { "みミﾐ", 150, 0 }, { "もモﾓ", 151, 0 },
    { "むムﾑ", 152, 0 }, { "なナﾅ", 153, 0 }, { "ねネﾈ", 154, 0 }, { "にニﾆ", 155, 0 }, { "んンﾝ", 156, 0 },
    { "のノﾉ", 157, 0 }, { "ぬヌﾇ", 158, 0 }, { "おオｵ", 159, 0 }, { "゜ﾟ", 160, 0 }, { "らラﾗ", 161, 0 },
    { "れレﾚ", 162, 0 }, { "りリﾘ", 163, 0 }, { "ろロﾛ", 164, 0 }, { "るルﾙ", 165, 0 },
    { "さサｻ", 166, 0 }, { "ざザ", 166, 1 }, { "せセｾ", 167, 0 }, { "ぜゼ", 167, 1 }, { "しシｼ", 168, 0 }, { "じジ", 168, 1 },
    { "ぁァｧ", 169, 0 }, { "ぇェｪ", 170, 0 }, { "ぃィｨ", 171, 0 }, { "ぉォｫ", 172, 0 }, { "っッｯ", 173, 0 },
    { "ぅゥｩ", 174, 0 }, { "ゃャｬ", 175, 0 }, { "ょョｮ", 176, 0 }, { "ゅュｭ", 177, 0 },
    { "そソｿ", 178, 0 }, { "ぞゾ", 178, 1 }, { "すスｽ", 179, 0 }, { "ずズ", 179, 1 },
    { "たタﾀ", 180, 0 }, { "だダ", 180, 1 }, { "てテﾃ", 181, 0 }, { "でデ", 181, 1 },
    { "ちチﾁ", 182, 0 }, { "ぢヂ", 182, 1 }, { "とトﾄ", 183, 0 }, { "どド", 183, 1 },
    { "つツﾂ", 184, 0 }, { "づヅ", 184, 1 }, { "うウｳ", 185, 0 }, { "ヴ", 185, 1 },
    { "わワﾜ", 186, 0 }, { "やヤﾔ", 188, 0 }, { "よヨﾖ", 189, 0 },
    // Characters without a glyph, among them を although glyph 187 depicts it.
    { "をヲｦゐゑヰヱゎヮヵヶ、､・･ゝゞヽヾ々", 0, 0 },
    { "-~ aZ09!\\", 0, 0 },
    { "ＡＺ０９漢字生成", 0, 0 },
};

TEST(LookupGlyph, EveryCharacterOfTheTable)
{
    for (const LookupCase& row : kTable) {
        const std::string sjis = Sjis(row.characters);
        for (size_t at = 0; at < sjis.size();) {
            const size_t length = Cp932CharLength(static_cast<unsigned char>(sjis[at]));
            const std::string character = sjis.substr(at, length);
            at += length;
            int mark = 0;
            EXPECT_EQ(LookupGlyph(character, mark), row.glyphId) << Cp932ToUtf8(character);
            EXPECT_EQ(mark, row.voicingMark) << Cp932ToUtf8(character);
        }
    }
}

TEST(LookupGlyph, ExactlyTwoHundredTwentyFiveCharactersHaveGlyphs)
{
    int matches = 0;
    std::set<int> ids;
    for (int first = 0; first < 256; ++first) {
        int mark = 0;
        const std::string one(1, static_cast<char>(first));
        if (const int id = LookupGlyph(one, mark)) {
            ++matches;
            ids.insert(id);
        }
        for (int second = 0; second < 256; ++second) {
            const std::string two { static_cast<char>(first), static_cast<char>(second) };
            if (const int id = LookupGlyph(two, mark)) {
                ++matches;
                ids.insert(id);
            }
        }
    }
    EXPECT_EQ(matches, 225);
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_FALSE(ids.contains(187));
}

TEST(LookupGlyph, LeavesTheMarkAloneWithoutAMatchAndWritesItOnlyForMarkedKana)
{
    struct Case {
        std::string character;
        int expectedId;
    };
    const Case cases[] = {
        { "", 0 }, { "\x82", 0 }, { Sjis("かか"), 0 }, { Sjis("か") + std::string(1, '\0'), 0 }, { "A", 0 }, { Sjis("か"), 140 },
    };
    for (const Case& c : cases) {
        int mark = 7;
        EXPECT_EQ(LookupGlyph(c.character, mark), c.expectedId);
        EXPECT_EQ(mark, 7) << "a character without a mark must not touch it";
    }
}

// Widths of the glyph set, by id.
const std::map<int, int> kWidths = {
    { 129, 20 }, { 130, 20 }, { 131, 14 }, { 132, 6 }, { 133, 20 }, { 134, 20 }, { 135, 16 }, { 136, 22 }, { 137, 20 },
    { 138, 22 }, { 139, 10 }, { 140, 16 }, { 141, 20 }, { 142, 20 }, { 143, 22 }, { 144, 18 }, { 145, 18 }, { 146, 6 },
    { 147, 16 }, { 148, 14 }, { 149, 20 }, { 150, 22 }, { 151, 10 }, { 152, 22 }, { 153, 18 }, { 154, 22 }, { 155, 20 },
    { 156, 20 }, { 157, 22 }, { 158, 22 }, { 159, 20 }, { 160, 10 }, { 161, 16 }, { 162, 22 }, { 163, 8 }, { 164, 18 },
    { 165, 20 }, { 166, 18 }, { 167, 22 }, { 168, 8 }, { 169, 16 }, { 170, 16 }, { 171, 10 }, { 172, 16 }, { 173, 14 },
    { 174, 16 }, { 175, 16 }, { 176, 12 }, { 177, 16 }, { 178, 20 }, { 179, 22 }, { 180, 18 }, { 181, 20 }, { 182, 12 },
    { 183, 12 }, { 184, 20 }, { 185, 20 }, { 186, 22 }, { 187, 18 }, { 188, 22 }, { 189, 14 },
};

uint32_t Le32(std::span<const uint8_t> bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(GlyphResources, EveryBitmapHasTheFixedLayout)
{
    ASSERT_EQ(kWidths.size(), 61u);
    for (const auto& [id, width] : kWidths) {
        SCOPED_TRACE(id);
        const auto dib = GlyphResource(id);
        ASSERT_EQ(dib.size(), 136u);
        EXPECT_EQ(Le32(dib, 0), 40u);
        EXPECT_EQ(Le32(dib, 4), static_cast<uint32_t>(width));
        EXPECT_EQ(Le32(dib, 8), 22u);
        EXPECT_EQ(dib[12] | dib[13] << 8, 1);
        EXPECT_EQ(dib[14] | dib[15] << 8, 1);
        EXPECT_EQ(Le32(dib, 16), 0u);
        EXPECT_EQ(Le32(dib, 20), 88u);
        EXPECT_EQ(Le32(dib, 24), 0u);
        EXPECT_EQ(Le32(dib, 28), 0u);
        EXPECT_EQ(Le32(dib, 32), 2u);
        EXPECT_EQ(Le32(dib, 36), 2u);
        EXPECT_EQ(Le32(dib, 40), 0x00000000u) << "colour 0 is black";
        EXPECT_EQ(Le32(dib, 44), 0x00FFFFFFu) << "colour 1 is white";
        // Bits beyond the width pad the row and are paper.
        for (int row = 0; row < 22; ++row)
            for (int x = width; x < 32; ++x)
                EXPECT_TRUE(dib[48 + row * 4 + x / 8] & (0x80 >> (x % 8))) << "row " << row << " x " << x;
    }
    EXPECT_TRUE(GlyphResource(128).empty());
    EXPECT_TRUE(GlyphResource(190).empty());
}

TEST(GlyphResources, LoadedRowsAreBottomRowFirst)
{
    // Row 21 of the picture is the first stored row.
    const auto dib = GlyphResource(140);
    CGlyphBitmap glyph;
    ASSERT_TRUE(glyph.LoadGlyph(140));
    for (int x = 0; x < 16; ++x) {
        const bool storedInk = !(dib[48 + x / 8] & (0x80 >> (x % 8)));
        EXPECT_EQ(glyph.GetPixelIndex(x, 21) == 0, storedInk) << x;
    }
}

// Where a glyph has ink, as rows and columns of its box.
struct InkExtent {
    int top { 99 }, bottom { -1 }, left { 99 }, right { -1 };
};

InkExtent ExtentOf(int glyphId)
{
    CGlyphBitmap glyph;
    EXPECT_TRUE(glyph.LoadGlyph(glyphId));
    InkExtent ink;
    for (int y = 0; y < glyph.GetHeight(); ++y)
        for (int x = 0; x < glyph.GetWidth(); ++x)
            if (glyph.GetPixelIndex(x, y) == 0) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

TEST(GlyphArt, KanaStandOnTheBaseAndFillTheirBoxes)
{
    // Not kana-shaped by nature: the long vowel mark, the voicing marks, the
    // full stop and the brackets; へ rides above the base as it is written.
    const std::set<int> exceptions = { 131, 132, 135, 141, 142, 148, 160 };
    // ぁぅぇぉ keep two columns free at each side: filling boxes nearly as
    // wide as those of あうえお, they passed for them at 1x.
    const std::set<int> narrowed = { 169, 170, 172, 174 };
    for (const auto& [id, width] : kWidths) {
        if (exceptions.contains(id))
            continue;
        const InkExtent ink = ExtentOf(id);
        const int bearing = narrowed.contains(id) ? 2 : 0;
        EXPECT_EQ(ink.bottom, 21) << id << " stands on the bottom row";
        EXPECT_EQ(ink.left, bearing) << id << " has the side bearing of its kind";
        EXPECT_EQ(ink.right, width - 1 - bearing) << id << " has the side bearing of its kind";
        if (id >= 169 && id <= 177)
            EXPECT_GE(ink.top, 6) << "small kana " << id << " keeps the top six rows empty";
        else
            EXPECT_LE(ink.top, 6) << "full-size kana " << id << " is taller than the small ones";
    }
}

TEST(GlyphArt, SmallKanaAreAtMostTwoThirdsAsTallAsTheirFullSizeKana)
{
    // The boxes of small and full-size kana differ little in width, so
    // height is what tells ぅ from う at 1x; readers missed a 4:5 ratio.
    // っ is left out: つ is a low glyph itself, and っ is as low as the rest.
    const std::pair<int, int> pairs[] = {
        { 169, 130 }, // ぁ あ
        { 171, 139 }, // ぃ い
        { 174, 185 }, // ぅ う
        { 170, 133 }, // ぇ え
        { 172, 159 }, // ぉ お
        { 175, 188 }, // ゃ や
        { 177, 129 }, // ゅ ゆ
        { 176, 189 }, // ょ よ
    };
    for (const auto& [small, full] : pairs) {
        const InkExtent s = ExtentOf(small);
        const InkExtent f = ExtentOf(full);
        const int smallHeight = s.bottom - s.top + 1;
        const int fullHeight = f.bottom - f.top + 1;
        EXPECT_LE(3 * smallHeight, 2 * fullHeight)
            << small << " is " << smallHeight << " rows tall, " << full << " " << fullHeight;
    }
}

TEST(GlyphArt, MarksStandHighAndTheFullStopLow)
{
    for (int mark : { 132, 160 }) {
        const InkExtent ink = ExtentOf(mark);
        EXPECT_GE(ink.top, 0) << mark << " has ink";
        EXPECT_LE(ink.bottom, 9) << mark << " keeps to the top ten rows";
    }
    const InkExtent stop = ExtentOf(148);
    EXPECT_EQ(stop.bottom, 21);
    EXPECT_EQ(stop.right, 13);
    EXPECT_GE(stop.top, 11) << "the full stop sits in the bottom half";
    EXPECT_GE(stop.left, 5) << "and on the right";
    // The brackets: 「 opens at the top, 」 closes at the bottom.
    EXPECT_EQ(ExtentOf(141).top, 0);
    EXPECT_EQ(ExtentOf(142).bottom, 21);
    EXPECT_LT(ExtentOf(141).bottom, 21);
    EXPECT_GT(ExtentOf(142).top, 0);
}

} // namespace
} // namespace kanapix
