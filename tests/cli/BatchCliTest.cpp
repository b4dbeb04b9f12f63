// Batches: many pictures from one file of lines.

#include "RenderCliFixture.h"

namespace kanapix {
namespace {

TEST_F(RenderCliTest, ABatchWritesTheGoodLinesAndNamesTheBadOnes)
{
    std::string tooWide;
    for (int i = 0; i < 20; ++i)
        tooWide += "あ";
    // Two levels of escapes meet here. "\n" in the source ends a batch line, while "\\n" reaches
    // the batch as a backslash and an n, which the program itself turns into a line break. So
    // h.bmp holds two lines of text, and "\\\\" in i.png comes out as one backslash.
    const std::string batch = "good.png\tがい\n" // 1
                              "no tab here\n" // 2
                              "\tno output\n" // 3
                              "c.png\tA\\qB\n" // 4
                              "d.png\tぽえ😀ん\n" // 5
                              "e.png\t" + tooWide + "\n" // 6
                              "missing/f.png\tか\n" // 7
                              "g.jpg\tか\n" // 8
                              "h.bmp\t漢字\\nABC\n" // 9
                              "\n" // 10: skipped
                              "i.png\tかな \\\\ ABC\r\n" // 11
                              "j.png\t\n" // 12
                              "k.png\ta\\nb\\nc\\nd"; // 13, without a final line break
    std::ofstream(m_io / "batch.txt", std::ios::binary) << batch;
    const Outcome outcome = Run({ "--scale", "2", "--margin", "1", "--batch", m_io / "batch.txt" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // Each as FILE:LINE, as compilers and grep name a place.
    const std::string at = "kanapix-render: " + (m_io / "batch.txt") + ":";
    EXPECT_EQ(outcome.err,
        at + "2: no tab between OUTPUT and TEXT\n"
            + at + "3: no OUTPUT before the tab\n"
            + at + "4: unknown escape '\\q' in TEXT (\\n, \\t and \\\\ are known)\n"
            + at + "5: the text holds U+1F600 (😀), which Shift-JIS cannot write\n"
            + at + "6: a line is too wide for the picture; make the lines shorter\n"
            + at + "7: cannot save the picture to missing/f.png: No such file or directory\n"
            + at + "8: g.jpg: the name must end in .png or .bmp, or --format must say which\n"
            + at + "12: the text is empty\n"
            + at + "13: the text has 4 lines; a picture holds at most 3\n");
    // The refused lines leave no file behind, not even an empty one, and the folder "missing" is
    // not created for f.png.
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "good.png", "h.bmp", "i.png" }));
    const std::pair<std::string, std::string> written[] = { { "good.png", "がい" }, { "h.bmp", "漢字\nABC" }, { "i.png", "かな \\ ABC" } };
    for (const auto& [file, text] : written) {
        SCOPED_TRACE(file);
        const GenerationResult expected = InProcess(text, DefaultFace());
        // The file's ending alone picks the encoder, as no --format is given. The scale and margin
        // of the command line must reach every picture, so the expected bytes are prepared with
        // the same two values.
        EXPECT_EQ(ReadBytes(m_folder / file), file.ends_with(".bmp")
                ? test::BmpBytes(PrepareOutput(expected.Picture(), { .scale = 2, .margin = 1 }))
                : test::PngBytes(PrepareOutput(expected.Picture(), { .scale = 2, .margin = 1 })));
    }
}

// Whatever is encoded side by side, the result must be that of working through the lines in order:
// the last good line owns the file, and the errors come sorted by line.
TEST_F(RenderCliTest, ALongBatchWritesAndReportsAsOneLineAfterAnother)
{
    // Many more lines than pictures are encoded at once; one file named again
    // and again (under other spellings too) and failures spread through it.
    const std::string kana[] = { "か", "き", "く", "け", "こ" };
    // Must exist before the run, since sub/../same.png is resolved through it.
    fs::create_directory(m_folder / "sub");
    std::string batch;
    std::string expectedErr;
    std::string lastText;
    for (int line = 1; line <= 300; ++line) {
        const std::string text = kana[line % 5] + std::to_string(line);
        if (line % 7 == 0) {
            batch += "missing/x.png\t" + text + "\n";
            expectedErr += "kanapix-render: -:" + std::to_string(line)
                + ": cannot save the picture to missing/x.png: No such file or directory\n";
            continue;
        }
        // Three spellings of one path in turn. Writers that told files apart by the spelling alone
        // could finish in the wrong order.
        const char* const spellings[] = { "same.png", "./same.png", "sub/../same.png" };
        batch += std::string(spellings[line % 3]) + "\t" + text + "\n";
        lastText = text;
    }
    const Outcome outcome = Run({ "--batch", "-" }, batch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, expectedErr);
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "same.png", "sub" }));
    const GenerationResult expected = InProcess(lastText, DefaultFace());
    EXPECT_EQ(ReadBytes(m_folder / "same.png"), test::PngBytes(PrepareOutput(expected.Picture(), {})));
}

TEST_F(RenderCliTest, ABatchFromStandardInputWithEveryLineGoodExitsWithZero)
{
    const Color blue = MakeColor(0x1E, 0x90, 0xFF);
    fs::create_directory(m_folder / "sub");
    // The byte-order mark is a literal of its own because a hex escape takes in all hex digits
    // after it, and the "a" of a.png is one. The mark, the CR LF and the empty line at the end
    // must all pass without a message.
    const Outcome outcome = Run({ "--batch", "-", "--transparent", "--text-color", "#1E90FF", "--bold" },
        "\xEF\xBB\xBF" "a.png\tか\r\nsub/b.png\t漢字\\tABC\n\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // Lists the top level only; sub/b.png is checked by reading it below.
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "a.png", "sub" }));
    const std::pair<std::string, std::string> written[] = { { "a.png", "か" }, { "sub/b.png", "漢字\tABC" } };
    for (const auto& [file, text] : written) {
        SCOPED_TRACE(file);
        const GenerationResult expected = InProcess(text, DefaultFace(), blue, kWhite, true);
        EXPECT_EQ(ReadBytes(m_folder / file),
            test::PngBytes(PrepareOutput(expected.Picture(), { .transparent = true, .textColor = blue, .backColor = kWhite })));
    }
}

// What is wrong with one line costs only that line: b.png is written between two refused ones, and
// the status is 1. An OUTPUT of "-" is refused like any other name without a known ending.
TEST_F(RenderCliTest, ABatchLineIsRefusedWhereTheSinglePictureWouldBeAUsageError)
{
    const Outcome outcome = Run({ "--transparent", "--batch", "-" }, "a.bmp\tか\nb.png\tか\n-\tか\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
        "kanapix-render: -:1: a.bmp: BMP cannot be transparent; write a .png file, or leave out --transparent\n"
        "kanapix-render: -:3: -: the name must end in .png or .bmp, or --format must say which\n");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "b.png" });
}

TEST_F(RenderCliTest, ABatchThatCannotBeReadGivesNoPicture)
{
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so this
    // case differs from the missing file.
    fs::create_directory(m_io / "folder");
    struct Case {
        std::string name;
        std::string err;
    };
    const Case cases[] = {
        { m_io / "missing.txt", "kanapix-render: cannot read the batch " + (m_io / "missing.txt") + ": No such file or directory\n" },
        { m_io / "folder", "kanapix-render: cannot read the batch " + (m_io / "folder") + ": Is a directory\n" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run({ "--batch", c.name });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
    }
    // An empty batch asks for nothing, and all of it was done.
    EXPECT_EQ(Run({ "--batch", "-" }).status, 0);
    // Covers the unreadable batches and the empty one together.
    EXPECT_TRUE(m_folder.Names().empty());
}

// The warning about a face no installed font has comes once, not on every line.
TEST_F(RenderCliTest, ABatchWarnsOfAnUnknownFaceOnce)
{
    const Outcome outcome = Run({ "--font", "No Such Face", "--batch", "-" }, "a.png\tかな\nb.png\t漢字\nc.png\tABC\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "kanapix-render: -:2: warning: no installed font is called 'No Such Face'; used '"
            + CFallbackFont("No Such Face", false).ResolvedFamily() + "' instead\n");
    // The line after the warning must still be drawn with the same substitute as a single picture.
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "c.png")), Picture(InProcess("ABC", "No Such Face"))));
}

TEST_F(RenderCliTest, ALongBatchShowsItsProgressOnATerminalOnly)
{
    // 100 is the longest batch without progress and 101 the shortest with it, so the first two
    // values pin the limit from either side.
    for (const int lines : { 100, 101, 150 }) {
        SCOPED_TRACE(lines);
        std::string batch;
        for (int i = 1; i <= lines; ++i)
            batch += "p" + std::to_string(i) + ".png\tか\n";
        PseudoTerminal terminal;
        EXPECT_EQ(Run({ "--batch", "-" }, batch, nullptr, terminal.name.c_str()).status, 0);
        const std::string shown = terminal.Written();
        if (lines <= 100) {
            EXPECT_EQ(shown, "");
        } else {
            // Each report starts with a carriage return, so it overwrites the one before on the
            // same terminal line.
            EXPECT_TRUE(shown.starts_with("\rkanapix-render: line 1 of " + std::to_string(lines))) << shown;
            EXPECT_NE(shown.find("\rkanapix-render: line " + std::to_string(lines) + " of " + std::to_string(lines)), std::string::npos);
            // A carriage return and the escape sequence that clears to the end of the line.
            EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown; // nothing left behind
        }
        EXPECT_EQ(m_folder.Names().size(), static_cast<size_t>(lines));
        // Not a terminal: no progress.
        const Outcome quiet = Run({ "--batch", "-" }, batch);
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
        // The next, longer batch must start from an empty folder for its count of files to prove
        // anything.
        for (const std::string& name : m_folder.Names())
            fs::remove(m_folder / name);
    }
}

TEST_F(RenderCliTest, ABatchFromAPipeShowsItsProgressWithoutATotal)
{
    // A named file is counted before its first picture, like a file on standard input.
    struct Case {
        bool pipe;
        int lines;
        std::string shown;
    };
    std::string ofTotal;
    for (int line = 1; line <= 141; line += 10)
        ofTotal += "\rkanapix-render: line " + std::to_string(line) + " of 150";
    const Case cases[] = {
        { true, 100, "" },
        { true, 150,
            "\rkanapix-render: line 101\rkanapix-render: line 111\rkanapix-render: line 121"
            "\rkanapix-render: line 131\rkanapix-render: line 141\r\033[K" },
        { false, 100, "" },
        { false, 150, ofTotal + "\rkanapix-render: line 150 of 150\r\033[K" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pipe ? "pipe, " : "file, ") << c.lines);
        std::string batch;
        for (int i = 1; i <= c.lines; ++i)
            batch += "p" + std::to_string(i) + ".png\tか\n";
        std::ofstream(m_io / "batch.txt", std::ios::binary) << batch;
        // Has to be set before Run().
        m_inputThroughPipe = c.pipe;
        PseudoTerminal terminal;
        // The explicit std::string gives both branches of the conditional one type.
        const std::vector<std::string> arguments = { "--batch", c.pipe ? std::string("-") : m_io / "batch.txt" };
        EXPECT_EQ(Run(arguments, batch, nullptr, terminal.name.c_str()).status, 0);
        EXPECT_EQ(terminal.Written(), c.shown);
        EXPECT_EQ(m_folder.Names().size(), static_cast<size_t>(c.lines));
        for (const std::string& name : m_folder.Names())
            fs::remove(m_folder / name);
    }
}

TEST_F(RenderCliTest, ABatchEndsALineAtALoneCrAndRefusesAByteOrderMarkPastItsStart)
{
    const std::string batch = "\xEF\xBB\xBF" "a.png\tか\r" // 1: the mark at the start is dropped
                              "b.png\tき\\nく\r" // 2
                              "c.png\tA\rB\r" // 3, and 4 without a tab
                              "\r" // 5: skipped
                              "d.png\tこ\r\n" // 6: CR LF is one break
                              "\xEF\xBB\xBF" "e.png\tさ\r" // 7: a second file's mark
                              "f.png\t" + std::string(70000, 'x') + "\r" // 8
                              "g.png\tし"; // 9
    for (const bool pipe : { false, true }) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        std::ofstream(m_io / "batch.txt", std::ios::binary) << batch;
        // The pipe takes a batch less the long line, whose picture is none anyway.
        std::string piped = batch;
        piped.erase(piped.find("f.png"), 7 + 70000);
        m_inputThroughPipe = pipe;
        const Outcome outcome = pipe ? Run({ "--batch", "-" }, piped) : Run({ "--batch", m_io / "batch.txt" });
        EXPECT_EQ(outcome.status, 1);
        const std::string at = "kanapix-render: " + (pipe ? std::string("-") : m_io / "batch.txt") + ":";
        EXPECT_EQ(outcome.err,
            at + "4: no tab between OUTPUT and TEXT\n" + at
                + "7: a byte-order mark (U+FEFF) in the line; only the batch's first bytes may hold one\n"
                + (pipe ? "" : at + "8: the line is far too long: more than 65536 bytes\n"));
        // The lines with a stray mark or too many bytes give no picture, and g.png shows that
        // reading goes on after them, even without a final break.
        EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "a.png", "b.png", "c.png", "d.png", "g.png" }));
        const std::pair<std::string, std::string> written[] = { { "a.png", "か" }, { "b.png", "き\nく" }, { "c.png", "A" },
            { "d.png", "こ" }, { "g.png", "し" } };
        for (const auto& [file, text] : written) {
            SCOPED_TRACE(file);
            EXPECT_EQ(ReadBytes(m_folder / file), test::PngBytes(PrepareOutput(InProcess(text, DefaultFace()).Picture(), {})));
            // Removed so that the second pass cannot succeed on pictures left by the first.
            fs::remove(m_folder / file);
        }
    }
}

} // namespace
} // namespace kanapix
