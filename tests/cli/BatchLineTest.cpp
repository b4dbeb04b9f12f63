#include "cli/Batch.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

TEST(BatchLineTest, SplitsAtTheFirstTabAndUndoesTheEscapes)
{
    struct Case {
        std::string line;
        std::string output;
        std::string text;
    };
    const Case cases[] = {
        { "a.png\tがい", "a.png", "がい" },
        { "dir/b c.bmp\tA\\nB\\nC", "dir/b c.bmp", "A\nB\nC" },
        { "a.png\tA\\tB", "a.png", "A\tB" },
        { "a.png\tC:\\\\temp", "a.png", "C:\\temp" },
        { "a.png\t\\\\n", "a.png", "\\n" }, // an escaped backslash, then a plain n
        { "a.png\t\\\\\\\\", "a.png", "\\\\" },
        { "a.png\tA\tB", "a.png", "A\tB" }, // only the first tab divides
        { "a.png\t", "a.png", "" }, // the empty text is the generation's to refuse
        { "a.png\t\\n\\n", "a.png", "\n\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const BatchLine parsed = ParseBatchLine(c.line);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.output, c.output);
        EXPECT_EQ(parsed.text, c.text);
    }
}

TEST(BatchLineTest, RefusesALineThatNamesNoPicture)
{
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        { "a.png がい", "no tab between OUTPUT and TEXT" },
        { "", "no tab between OUTPUT and TEXT" },
        { "\tがい", "no OUTPUT before the tab" },
        { std::string("a\0.png\tがい", 11), "the OUTPUT holds a NUL" },
        { "a.png\tA\\rB", "unknown escape '\\r' in TEXT (\\n, \\t and \\\\ are known)" },
        { "a.png\t\\N", "unknown escape '\\N'" },
        { "a.png\t\\x41", "unknown escape '\\x'" },
        { "a.png\t\\ ", "unknown escape '\\ '" },
        { "a.png\tA\\", "a lone backslash at the end of TEXT (write \\\\ for a backslash)" },
        { "a.png\t\\\\\\", "a lone backslash at the end of TEXT" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const BatchLine parsed = ParseBatchLine(c.line);
        EXPECT_TRUE(parsed.error.starts_with(c.error)) << parsed.error;
        EXPECT_EQ(parsed.text, "");
    }
}

} // namespace
} // namespace kanapix
