#include "render/text/SourceText.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kanapix {
namespace {

using Problem = SourceTextProblem::Kind;
using test::Repeat;
using test::Sjis;

TEST(SourceText, LineBreaksBecomeCrLfWhateverTheirForm)
{
    struct Case {
        std::string utf8;
        std::string sjis;
        int lines;
    };
    const Case cases[] = {
        { "", "", 1 },
        { "がい", Sjis("がい"), 1 },
        { "か\nい", Sjis("か") + "\r\n" + Sjis("い"), 2 },
        { "か\r\nい\r\n", Sjis("か") + "\r\n" + Sjis("い") + "\r\n", 3 },
        // A CR alone would swallow the next byte in the layout; it is a line break too.
        { "か\rい", Sjis("か") + "\r\n" + Sjis("い"), 2 },
        { "\n\n", "\r\n\r\n", 3 },
        { "ABC ｶﾞ", "ABC \xB6\xDE", 1 },
        // Signs that Linux writes with the JIS mapping take the code page's form.
        { "〜", "\x81\x60", 1 },
        // A kana and a combining sound mark are the one character NFC makes of them.
        { "か\u3099ほ\u309Aゝ\u3099", Sjis("がぽゞ"), 1 },
        { "ウ\u3099ヘ\u309Aヽ\u3099", Sjis("ヴペヾ"), 1 },
        // Only those pairs: Å (U+212B) stays, where NFC would make it U+00C5, which Shift-JIS lacks.
        { "\u212B", "\x81\xF0", 1 },
        { "\uFFE5\uFFE3", "\x81\x8F\x81\x50", 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckSourceText(c.utf8), std::nullopt) << c.utf8;
        const std::string sjis = ToSourceText(c.utf8);
        EXPECT_EQ(sjis, c.sjis) << c.utf8;
        EXPECT_EQ(std::count(sjis.begin(), sjis.end(), '\r') + 1, c.lines) << c.utf8;
    }
}

TEST(SourceText, TheEditBoxLimitsHold)
{
    std::string twoByte;
    for (int i = 0; i < 64; ++i)
        twoByte += "あ";
    EXPECT_EQ(CheckSourceText(twoByte), std::nullopt); // 128 bytes
    const std::string full = ToSourceText(twoByte);
    EXPECT_EQ(full.size(), 128u);

    const std::optional<SourceTextProblem> over = CheckSourceText(twoByte + "A");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->kind, Problem::TooLong);
    EXPECT_EQ(over->byteCount, 129u);
    // The bytes of a text over a limit still come, for the window's data exchange.
    EXPECT_EQ(ToSourceText(twoByte + "A"), full + "A");

    // A line break counts two bytes.
    EXPECT_EQ(CheckSourceText(twoByte.substr(0, 63 * 3) + "\n"), std::nullopt);
    const std::optional<SourceTextProblem> breakOver = CheckSourceText(twoByte.substr(0, 63 * 3) + "\nA");
    ASSERT_TRUE(breakOver);
    EXPECT_EQ(breakOver->kind, Problem::TooLong);
    EXPECT_EQ(breakOver->byteCount, 129u);

    EXPECT_EQ(CheckSourceText("a\nb\nc"), std::nullopt);
    const std::optional<SourceTextProblem> fourLines = CheckSourceText("a\nb\nc\n");
    ASSERT_TRUE(fourLines);
    EXPECT_EQ(fourLines->kind, Problem::TooManyLines);
    EXPECT_EQ(fourLines->lineCount, 4);
    EXPECT_EQ(ToSourceText("a\nb\nc\n"), "a\r\nb\r\nc\r\n");
}

TEST(SourceText, NamesWhatItCannotTake)
{
    struct Case {
        std::string utf8;
        Problem problem;
        char32_t offender;
        size_t byteOffset;
        std::string sjis; // a character without a Shift-JIS form as '?'; nothing for what is not UTF-8
    };
    const Case cases[] = {
        { "ぽえ😀ん", Problem::NoShiftJisForm, U'😀', 0, "\x82\xDB\x82\xA6?\x82\xF1" },
        { "A\u00E9", Problem::NoShiftJisForm, U'é', 0, "A?" },
        { "한국어", Problem::NoShiftJisForm, U'한', 0, "???" },
        { "ab\xFF", Problem::NotUtf8, 0, 2, "" },
        // The system's conversion would write these as \ and ~.
        { "¥100", Problem::NoShiftJisForm, U'¥', 0, "?100" },
        { "a‾", Problem::NoShiftJisForm, U'‾', 0, "a?" },
        // Composed, but Shift-JIS has neither ゔ nor ヷ: named as the reader sees them.
        { "う\u3099", Problem::NoShiftJisForm, U'ゔ', 0, "?" },
        { "ワ\u3099", Problem::NoShiftJisForm, U'ヷ', 0, "?" },
        { "あ\u3099", Problem::NoShiftJisForm, U'\u3099', 0, "\x82\xA0?" },
        { std::string("ab\0c", 4), Problem::HasNul, 0, 2, "" },
        { std::string("\0\xFF", 2), Problem::NotUtf8, 0, 1, "" },
        { "か\xE3\x81", Problem::NotUtf8, 0, 3, "" }, // cut short
        { "\xC0\xAF", Problem::NotUtf8, 0, 0, "" }, // overlong
        { "x\xED\xA0\x80", Problem::NotUtf8, 0, 1, "" }, // a surrogate
        // Not UTF-8 is found before anything else, then a missing form, then lines, then length.
        { "😀\n\n\n\xFF", Problem::NotUtf8, 0, 7, "" },
        { "\n\n\n😀", Problem::NoShiftJisForm, U'😀', 0, "\r\n\r\n\r\n?" },
    };
    for (const Case& c : cases) {
        const std::optional<SourceTextProblem> check = CheckSourceText(c.utf8);
        ASSERT_TRUE(check) << c.utf8;
        EXPECT_EQ(check->kind, c.problem) << c.utf8;
        EXPECT_EQ(check->offender, c.offender) << c.utf8;
        EXPECT_EQ(check->byteOffset, c.byteOffset) << c.utf8;
        EXPECT_EQ(ToSourceText(c.utf8), c.sjis) << c.utf8;
    }
}

using Cut = SourceTextInsertion::Cut;

TEST(SourceText, AnInsertionTakesTheWholeCharactersThatFit)
{
    struct Case {
        const char* name;
        std::string kept;
        std::string inserted;
        std::string fitting;
        std::vector<char32_t> noForm;
        Cut cut;
    };
    const std::string a127(127, 'A');
    const Case cases[] = {
        { "all fits", "ab", "か\r\nい", "か\nい", {}, Cut::None },
        { "70 kana stop at 64", "", Repeat("あ", 70), Repeat("あ", 64), {}, Cut::TooLong },
        { "never half a double-byte character", a127, "あA", "", {}, Cut::TooLong },
        { "a half-width one fills the last byte", a127, "ｶあ", "ｶ", {}, Cut::TooLong },
        { "four lines stop at three", "", "a\nb\nc\nd", "a\nb\nc", {}, Cut::TooManyLines },
        { "the text kept counts its lines", "a\r\nb", "\rc\nd", "\nc", {}, Cut::TooManyLines },
        { "never half a CR LF", Repeat("あ", 63) + "A", "\r\nB", "", {}, Cut::TooLong },
        { "a break of 2 bytes fits exactly", Repeat("あ", 63), "\r\nB", "\n", {}, Cut::TooLong },
        { "an emoji is left out, the rest goes on", "", "ぽ😀え😀ん", "ぽえん", { U'😀', U'😀' }, Cut::None },
        { "characters left out then a limit", a127, "é字", "", { U'é' }, Cut::TooLong },
        { "left out after the limit is not named", a127, "B字😀", "B", {}, Cut::TooLong },
        { "only characters without a form", "x", "한국", "", { U'한', U'국' }, Cut::None },
        { "bytes that are not UTF-8", "", "a\xFF" "b", "ab", { U'\uFFFD' }, Cut::None },
        { "decomposed kana are composed", "", "か\u3099ヘ\u309A", "がペ", {}, Cut::None },
        { "a decomposed kana kept counts 2 bytes", "か\u3099" + Repeat("あ", 62), "いう", "い", {}, Cut::TooLong },
        { "yen and overline are left out", "", "¥1‾", "1", { U'¥', U'‾' }, Cut::None },
        { "a NUL is left out", "", std::string("a\0b", 3), "ab", {}, Cut::None },
        { "a full box takes nothing", Repeat("字", 64), "a", "", {}, Cut::TooLong },
        // Text set from outside the rules: a character without a form counts as '?'.
        { "kept text without a form counts one byte", std::string(126, 'A') + "😀", "BC", "B", {}, Cut::TooLong },
        { "kept text over the limit takes nothing", std::string(130, 'A'), "B", "", {}, Cut::TooLong },
    };
    for (const Case& c : cases) {
        const SourceTextInsertion fit = FitSourceTextInsertion(c.kept, c.inserted);
        EXPECT_EQ(fit.fitting, c.fitting) << c.name;
        EXPECT_EQ(fit.noShiftJisForm, c.noForm) << c.name;
        EXPECT_EQ(fit.cut, c.cut) << c.name;
        EXPECT_EQ(fit.nulCount, static_cast<size_t>(std::count(c.inserted.begin(), c.inserted.end(), '\0'))) << c.name;
        // Whatever went in, the box keeps its rules.
        if (c.kept.size() <= kMaxSourceTextBytes && c.kept.find("😀") == std::string::npos) {
            EXPECT_EQ(CheckSourceText(c.kept + fit.fitting), std::nullopt) << c.name;
        }
    }
}

} // namespace
} // namespace kanapix
