#include "cli/Batch.h"
#include "cli/LineReader.h"
#include "render/text/CodePoints.h"
#include "render/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace kanapix {
namespace {

// The lines of input fed in chunks of chunkSize bytes, the first cut after
// firstChunk bytes; a line too long shows as "<too long>".
std::vector<std::string> ReadLines(std::string_view input, size_t firstChunk, size_t chunkSize, size_t maxLineBytes)
{
    CLineReader reader(maxLineBytes);
    std::vector<std::string> lines;
    const auto take = [&] {
        while (const std::optional<CLineReader::Line> line = reader.Next()) {
            EXPECT_EQ(line->number, lines.size() + 1);
            EXPECT_TRUE(!line->tooLong || line->text.empty());
            lines.push_back(line->tooLong ? "<too long>" : std::string(line->text));
        }
    };
    for (size_t at = 0, size = firstChunk; at < input.size(); at += size, size = chunkSize) {
        reader.Feed(input.substr(at, size));
        take();
    }
    reader.End();
    take();
    return lines;
}

TEST(BatchLineReaderTest, GivesTheLinesAnEditorShowsWhereverTheChunksAreCut)
{
    struct Case {
        std::string input;
        std::vector<std::string> lines;
        size_t maxLineBytes { CLineReader::kMaxLineBytes };
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        { "", {} },
        { "a", { "a" } }, // the last line needs no break
        { "a\n", { "a" } },
        { "a\nb", { "a", "b" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\rb\r", { "a", "b" } }, // a lone CR ends a line too
        { "a\rb\nc\r\nd", { "a", "b", "c", "d" } },
        { "a\r\rb", { "a", "", "b" } },
        { "a\r\r\nb", { "a", "", "b" } },
        { "a\n\rb", { "a", "", "b" } }, // LF CR is two breaks, not one
        { "\n", { "" } },
        { "\r", { "" } },
        { "\r\n\r\n", { "", "" } },
        { "\n\n\nx\n", { "", "", "", "x" } },
        { "a\tb\\n\n", { "a\tb\\n" } },
        { std::string("a\0b\n", 4), { std::string("a\0b", 3) } },
        { bom + "a\tb\n", { "a\tb" } }, // the mark at the start is dropped
        { bom, {} },
        { bom + "\r\n", { "" } },
        { bom + bom + "a", { bom + "a" } }, // only the first
        { "a\n" + bom + "b\n", { "a", bom + "b" } }, // one in a line stays, for the line's error
        { "\xEF\xBB", { "\xEF\xBB" } }, // the start of a mark is no mark
        { "\xEF\xBB" "a\n", { "\xEF\xBB" "a" } },
        { "\xEF\n", { "\xEF" } },
        { "abcd\nabcde\r\nx", { "abcd", "<too long>", "x" }, 4 },
        { "abcdefghij\rabc", { "<too long>", "abc" }, 4 },
        { "abcdefghij", { "<too long>" }, 4 },
        { "abcde\n\n", { "<too long>", "" }, 4 },
        { bom + "abcd\n", { "abcd" }, 4 }, // the mark is not part of the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        // Whole, byte by byte, and cut in two at every place.
        EXPECT_EQ(ReadLines(c.input, c.input.size(), c.input.size(), c.maxLineBytes), c.lines);
        EXPECT_EQ(ReadLines(c.input, 1, 1, c.maxLineBytes), c.lines);
        for (size_t cut = 1; cut < c.input.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(ReadLines(c.input, cut, c.input.size(), c.maxLineBytes), c.lines);
        }
    }
}

TEST(BatchLineReaderTest, RefusesLinesLongerThanItsLimitWhateverTheChunks)
{
    // Lines about the limit, and chunks larger and smaller than a line.
    const size_t limit = CLineReader::kMaxLineBytes;
    const std::string fits(limit, 'x');
    const std::string input = fits + "\r\n" + fits + "y\n" + std::string(3 * limit, 'z') + "\rlast";
    const std::vector<std::string> expected = { fits, "<too long>", "<too long>", "last" };
    for (const size_t chunk : { size_t { 1000 }, limit - 1, limit, limit + 1, 4 * limit }) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(ReadLines(input, chunk, chunk, limit), expected);
    }
}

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
        const Expected<BatchLine, std::string> parsed = ParseBatchLine(c.line);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->output, c.output);
        EXPECT_EQ(parsed->text, c.text);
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
        // The character after the backslash whole, or its bytes when it cannot be shown.
        { "a.png\t\\あ", "unknown escape '\\あ' in TEXT" },
        { "a.png\tか\\😀か", "unknown escape '\\😀' in TEXT" },
        { "a.png\t\\\xE3\x81", "a backslash in TEXT before the byte \\xE3, which makes no escape" }, // あ cut short
        { "a.png\t\\\xFF", "a backslash in TEXT before the byte \\xFF, which makes no escape" },
        { "a.png\t\\\x01", "a backslash in TEXT before the byte \\x01, which makes no escape" },
        { "a.png\t\\\t", "a backslash in TEXT before the byte \\x09, which makes no escape" }, // a tab, not the escape \t
        { "a.png\t\\\r", "a backslash in TEXT before the byte \\x0D, which makes no escape" },
        { "a.png\t\\\x7F", "a backslash in TEXT before the byte \\x7F, which makes no escape" },
        { "a.png\t\\\xC2\x85", "a backslash in TEXT before the bytes \\xC2\\x85, which makes no escape" }, // U+0085, a control character
        { std::string("a.png\t\\\0", 8), "a backslash in TEXT before the byte \\x00, which makes no escape" },
        // A right-to-left override and a line separator, which would reorder or break the line.
        { "a.png\t\\\u202E", "a backslash in TEXT before the bytes \\xE2\\x80\\xAE, which makes no escape" },
        { "a.png\t\\\u2028", "a backslash in TEXT before the bytes \\xE2\\x80\\xA8, which makes no escape" },
        // A byte-order mark past the batch's start, wherever it is in the line.
        { "\xEF\xBB\xBF" "a.png\tか", "a byte-order mark (U+FEFF) in the line; only the batch's first bytes may hold one" },
        { "a.png\xEF\xBB\xBF\tか", "a byte-order mark (U+FEFF) in the line" },
        { "a.png\tか\xEF\xBB\xBF", "a byte-order mark (U+FEFF) in the line" },
        { "\xEF\xBB\xBF", "a byte-order mark (U+FEFF) in the line" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        const Expected<BatchLine, std::string> parsed = ParseBatchLine(c.line);
        ASSERT_FALSE(parsed) << parsed->text;
        EXPECT_TRUE(parsed.error().starts_with(c.error)) << parsed.error();
        // Printable UTF-8 only, so that the message can neither break its line nor steer a terminal.
        for (std::string_view rest = parsed.error(); !rest.empty();) {
            const Utf8Sequence character = DecodeUtf8(rest);
            ASSERT_GT(character.length, 0u) << parsed.error();
            EXPECT_FALSE(IsMessageControl(character.codePoint)) << parsed.error();
            rest.remove_prefix(character.length);
        }
    }
}

} // namespace
} // namespace kanapix
