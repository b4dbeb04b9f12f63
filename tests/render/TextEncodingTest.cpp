#include "render/TextEncoding.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

TEST(TextEncoding, Utf8ToShiftJis)
{
    struct Case {
        const char* utf8;
        std::string sjis;
    };
    const Case cases[] = {
        { "A\\~", "A\\~" },
        { "が", "\x82\xAA" },
        { "ｶﾞ", "\xB6\xDE" },
        { "ＭＳ Ｐゴシック", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E" },
        { "ぽえーん。", "\x82\xDB\x82\xA6\x81\x5B\x82\xF1\x81\x42" },
        // Signs that Linux input methods write with their JIS code points.
        { "〜", "\x81\x60" },
        { "～", "\x81\x60" },
        { "−", "\x81\x7C" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.sjis) << c.utf8;
}

TEST(TextEncoding, NamesTheFirstCharacterWithoutAShiftJisForm)
{
    struct Case {
        const char* utf8;
        char32_t offender;
    };
    const Case cases[] = {
        { "あ😀い", U'😀' },
        { "é", U'é' },
        { "ok한", U'한' },
        { "\xFF", 0xFFFD },
        { "a\xE3\x81", 0xFFFD },
    };
    for (const Case& c : cases) {
        char32_t offender = 0;
        EXPECT_FALSE(Utf8ToCp932(c.utf8, &offender).has_value()) << c.utf8;
        EXPECT_EQ(offender, c.offender) << c.utf8;
    }
}

TEST(TextEncoding, ShiftJisCharactersToCodePoints)
{
    EXPECT_EQ(Cp932CharToCodePoint("A"), U'A');
    EXPECT_EQ(Cp932CharToCodePoint("\n"), U'\n');
    EXPECT_EQ(Cp932CharToCodePoint("\x8A\xBF"), U'漢');
    EXPECT_EQ(Cp932CharToCodePoint("\xB1"), U'ｱ');
    // Not characters: a lone lead byte, an invalid trail byte.
    EXPECT_EQ(Cp932CharToCodePoint("\x82"), U'・');
    EXPECT_EQ(Cp932CharToCodePoint("\x82\x20"), U'・');
    EXPECT_EQ(Cp932CharToCodePoint(""), U'・');
    EXPECT_EQ(Cp932ToUtf8("\x82\xAA\r\nA\x82"), "が\r\nA・");
}

} // namespace
} // namespace kanapix
