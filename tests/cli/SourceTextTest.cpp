#include "render/SourceText.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

using Problem = SourceTextCheck::Problem;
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
    };
    for (const Case& c : cases) {
        const SourceTextCheck check = ToSourceText(c.utf8);
        EXPECT_EQ(check.problem, Problem::None) << c.utf8;
        EXPECT_EQ(check.sjis, c.sjis) << c.utf8;
        EXPECT_EQ(check.lineCount, c.lines) << c.utf8;
        EXPECT_EQ(check.byteCount, c.sjis.size()) << c.utf8;
    }
}

TEST(SourceText, TheEditBoxLimitsHold)
{
    std::string twoByte;
    for (int i = 0; i < 64; ++i)
        twoByte += "あ";
    const SourceTextCheck full = ToSourceText(twoByte); // 128 bytes
    EXPECT_EQ(full.problem, Problem::None);
    EXPECT_EQ(full.sjis.size(), 128u);

    const SourceTextCheck over = ToSourceText(twoByte + "A");
    EXPECT_EQ(over.problem, Problem::TooLong);
    EXPECT_EQ(over.byteCount, 129u);
    EXPECT_TRUE(over.sjis.empty());

    // A line break counts two bytes.
    EXPECT_EQ(ToSourceText(twoByte.substr(0, 63 * 3) + "\n").problem, Problem::None);
    const SourceTextCheck breakOver = ToSourceText(twoByte.substr(0, 63 * 3) + "\nA");
    EXPECT_EQ(breakOver.problem, Problem::TooLong);
    EXPECT_EQ(breakOver.byteCount, 129u);

    EXPECT_EQ(ToSourceText("a\nb\nc").problem, Problem::None);
    const SourceTextCheck fourLines = ToSourceText("a\nb\nc\n");
    EXPECT_EQ(fourLines.problem, Problem::TooManyLines);
    EXPECT_EQ(fourLines.lineCount, 4);
}

TEST(SourceText, NamesWhatItCannotTake)
{
    struct Case {
        std::string utf8;
        Problem problem;
        char32_t offender;
        size_t byteOffset;
    };
    const Case cases[] = {
        { "ぽえ😀ん", Problem::NoShiftJisForm, U'😀', 0 },
        { "A\u00E9", Problem::NoShiftJisForm, U'é', 0 },
        { "한국어", Problem::NoShiftJisForm, U'한', 0 },
        { "ab\xFF", Problem::NotUtf8, 0, 2 },
        { "か\xE3\x81", Problem::NotUtf8, 0, 3 }, // cut short
        { "\xC0\xAF", Problem::NotUtf8, 0, 0 }, // overlong
        { "x\xED\xA0\x80", Problem::NotUtf8, 0, 1 }, // a surrogate
        // Not UTF-8 is found before anything else, then a missing form, then lines, then length.
        { "😀\n\n\n\xFF", Problem::NotUtf8, 0, 7 },
        { "\n\n\n😀", Problem::NoShiftJisForm, U'😀', 0 },
    };
    for (const Case& c : cases) {
        const SourceTextCheck check = ToSourceText(c.utf8);
        EXPECT_EQ(check.problem, c.problem) << c.utf8;
        EXPECT_EQ(check.offender, c.offender) << c.utf8;
        EXPECT_EQ(check.byteOffset, c.byteOffset) << c.utf8;
        EXPECT_TRUE(check.sjis.empty());
    }
}

} // namespace
} // namespace kanapix
