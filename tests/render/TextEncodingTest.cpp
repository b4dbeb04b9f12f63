#include "render/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>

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
        EXPECT_EQ(Utf8ToCp932(c.utf8).value_or("<no Shift-JIS form>"), c.sjis) << c.utf8;
}

std::string Utf8Of(char32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// What the system's own converter makes of one character.
std::optional<std::string> SystemCp932(const std::string& utf8)
{
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char buffer[16];
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(out - buffer));
}

TEST(TextEncoding, KanaAsciiAndSignsConvertAsTheSystemConverts)
{
    // The ranges that convert without the converter, one past each end, and the
    // signs around them; each character alone and after a kanji (which needs the converter).
    std::vector<char32_t> codePoints;
    const std::pair<char32_t, char32_t> ranges[] = {
        { 0x01, 0x80 }, { 0x2FFF, 0x3003 }, { 0x300B, 0x300E }, { 0x3040, 0x3097 },
        { 0x309A, 0x30A2 }, { 0x30DD, 0x30E1 }, { 0x30F4, 0x30FF }, { 0xFF60, 0xFFA0 },
    };
    for (const auto& [first, last] : ranges)
        for (char32_t cp = first; cp <= last; ++cp)
            codePoints.push_back(cp);
    for (char32_t cp : codePoints) {
        const std::string utf8 = Utf8Of(cp);
        const std::optional<std::string> expected = SystemCp932(utf8);
        const auto got = Utf8ToCp932(utf8);
        EXPECT_EQ(got ? std::optional(*got) : std::nullopt, expected) << std::hex << static_cast<uint32_t>(cp);
        if (expected) {
            EXPECT_EQ(Utf8ToCp932("漢" + utf8).value_or("<no Shift-JIS form>"), "\x8A\xBF" + *expected) << std::hex << static_cast<uint32_t>(cp);
        }
    }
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
        const auto sjis = Utf8ToCp932(c.utf8);
        ASSERT_FALSE(sjis.has_value()) << c.utf8;
        EXPECT_EQ(sjis.error(), c.offender) << c.utf8;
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

// The one UTF-8 decoder of the program: well-formed sequences only.
TEST(TextEncoding, DecodesWellFormedUtf8AndNothingElse)
{
    struct Case {
        std::string bytes;
        char32_t codePoint;
        size_t length;
    };
    const Case cases[] = {
        { "A", U'A', 1 },
        { "\u00E9x", U'é', 2 },
        { "あ", U'あ', 3 },
        { "😀", U'😀', 4 },
        { "\xF4\x8F\xBF\xBF", 0x10FFFF, 4 },
        { "", 0, 0 },
        { "\x80", 0, 0 }, // a stray continuation byte
        { "\xE3\x81", 0, 0 }, // cut short
        { "\xE3\x41\x82", 0, 0 }, // a continuation that is not one
        { "\xC0\xAF", 0, 0 }, // overlong
        { "\xE0\x80\xAF", 0, 0 }, // overlong
        { "\xED\xA0\x80", 0, 0 }, // a surrogate
        { "\xF4\x90\x80\x80", 0, 0 }, // beyond U+10FFFF
        { "\xFF", 0, 0 },
    };
    for (const Case& c : cases) {
        const Utf8Sequence decoded = DecodeUtf8(c.bytes);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(decoded.length, c.length) << ::testing::PrintToString(c.bytes);
    }
}

// A value echoed in a message shows what would break its line, steer a
// terminal or reorder the line's characters as an escape, and keeps the rest,
// the neighbours of the escaped ranges included, as it is.
TEST(TextEncoding, OneLineTextEscapesWhatWouldBreakOrReorderTheLine)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        { "a\nb\tc\rd", "a\\nb\\tc\\rd" },
        { "\x1B[31m\x7F", "\\x1B[31m\\x7F" },
        { "\u0085\u009F\u00A0", "\\u0085\\u009F\u00A0" },
        { "a\xFF" "b\xE3\x81", "a\\xFFb\\xE3\\x81" }, // no UTF-8, and あ cut short
        { "line\u2028next\u2029para", "line\\u2028next\\u2029para" },
        { "\u202A\u202B\u202C\u202D\u202E", "\\u202A\\u202B\\u202C\\u202D\\u202E" },
        { "\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069" },
        { "txt.\u202Egnp", "txt.\\u202Egnp" },
        // The neighbours: a hyphenation point, a narrow space, and the
        // deprecated format characters after the isolates.
        { "\u2027\u202F\u2065\u206A", "\u2027\u202F\u2065\u206A" },
        { "漢字 ABC 😀", "漢字 ABC 😀" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneLineText(c.text), c.shown) << ::testing::PrintToString(c.text);
}

} // namespace
} // namespace kanapix
