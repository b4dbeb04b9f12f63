/*
 * Checks the Japanese note about text that an insertion could not take. Each case passes the text
 * already there and the text to add through FitSourceTextInsertion, then compares what
 * DescribeLeftOut makes of the result.
 */
#include "dialog/Messages.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <string>

namespace kanapix {
namespace {

using test::Repeat;

TEST(Messages, SayWhatAnInsertionLeftOutAndWhy)
{
    struct Case {
        const char* name;
        std::string kept;
        std::string inserted;
        std::string note;
    };
    const std::string end = "\n\nぽえーん。";
    // A note says "残りは" (the rest) only when part of the text went in: 70 × "あ" is 140 bytes, so
    // 64 characters fill the 128 and six stay out. With 64 already kept, nothing fits.
    const Case cases[] = {
        { "nothing left out", "", "漢字", "" },
        { "bytes, the rest left out", "", Repeat("あ", 70), "生成元の文は 128 バイト（全角 64 文字）までなので、残りは入れませんでした。" + end },
        { "bytes, nothing went in", Repeat("あ", 64), "い", "生成元の文は 128 バイト（全角 64 文字）までなので、入れませんでした。" + end },
        { "lines", "", "a\nb\nc\nd", "生成元の文は 3 行までなので、残りは入れませんでした。" + end },
        { "one character", "", "a😀b", "「😀」（U+1F600）は Shift-JIS にない文字なので入れませんでした。" + end },
        { "the first of several", "", "ü😀", "「ü」（U+00FC）など 2 文字は Shift-JIS にない文字なので入れませんでした。" + end },
        { "yen and overline name what to type", "", "¥‾¥",
            "「¥」（U+00A5）など 3 文字は Shift-JIS にない文字なので入れませんでした。"
            "「¥」は全角の「￥」で入れてください。「‾」は全角の「￣」で入れてください。" + end },
        { "a NUL", "", std::string("a\0", 2), "NUL 文字（U+0000）は入れませんでした。" + end },
        { "a character and a limit", "a\nb\nc", "😀\nd",
            "「😀」（U+1F600）は Shift-JIS にない文字なので入れませんでした。\n生成元の文は 3 行までなので、入れませんでした。" + end },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeLeftOut(FitSourceTextInsertion(c.kept, c.inserted)), c.note) << c.name;
}

} // namespace
} // namespace kanapix
