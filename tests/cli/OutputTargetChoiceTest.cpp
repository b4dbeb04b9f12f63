/*
 * Checks how an output name turns into a target or a refusal, without writing a picture. The first
 * test sends each table row through ChooseOutput or ChooseOutputFile and compares the target's
 * fields or its error text. The second passes chosen targets to SaveFailure with one fixed error
 * and compares the messages.
 */
#include "cli/OutputTarget.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace kanapix {
namespace {

TEST(OutputTargetChoice, TheFormatIsDecidedOnceForStandardOutputAFileOrABatchLine)
{
    struct Case {
        const char* output;
        bool batchLine;
        std::optional<ImageFormat> chosen;
        bool transparent;
        uint8_t textAlpha;
        std::optional<ImageFormat> want; // nothing: refused
        bool standardOutput;
    };
    const Case cases[] = {
        { "-", false, std::nullopt, false, 255, ImageFormat::Png, true },
        { "-", false, ImageFormat::Bmp, false, 255, ImageFormat::Bmp, true },
        { "-", false, ImageFormat::Bmp, true, 255, std::nullopt, true },
        { "-", false, std::nullopt, true, 255, ImageFormat::Png, true },
        { "a.bmp", false, std::nullopt, false, 255, ImageFormat::Bmp, false },
        { "a.png", false, ImageFormat::Bmp, false, 255, ImageFormat::Bmp, false },
        { "a.jpg", false, std::nullopt, false, 255, std::nullopt, false },
        { "a.bmp", false, std::nullopt, false, 0x80, std::nullopt, false },
        { "a.bmp", false, std::nullopt, true, 255, std::nullopt, false },
        // In a batch "-" is a file's name, which needs --format.
        { "-", true, ImageFormat::Png, false, 255, ImageFormat::Png, false },
        { "-", true, std::nullopt, false, 255, std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.batchLine ? " in a batch" : ""));
        RenderOptions options;
        options.textAlpha = c.textAlpha;
        options.transparent = c.transparent;
        options.format = c.chosen;
        // The two functions part ways on "-": ChooseOutput makes it standard output and falls back
        // to PNG, while ChooseOutputFile takes it as a name, which has no ending to choose a
        // format by.
        const Expected<OutputTarget, std::string> target = c.batchLine ? ChooseOutputFile(c.output, options) : ChooseOutput(c.output, options);
        // Asserted, since past the refusal branch *c.want is read, which a row that wants a
        // refusal leaves empty.
        ASSERT_EQ(target.has_value(), c.want.has_value()) << (target ? "" : target.error());
        if (!target) {
            // The refusal names what was given.
            EXPECT_NE(target.error().find(c.output), std::string::npos) << target.error();
            continue;
        }
        EXPECT_EQ(target->format, *c.want);
        EXPECT_EQ(target->standardOutput, c.standardOutput);
        EXPECT_EQ(target->path, c.output);
    }
}

TEST(OutputTargetChoice, AFileCalledDashIsNotCalledStandardOutputWhenItCannotBeWritten)
{
    RenderOptions png;
    png.format = ImageFormat::Png;
    const SaveError denied = SaveError::FromErrno(EACCES).error();
    const std::string forFile = SaveFailure(denied, ChooseOutputFile("-", png).value());
    std::string forOther = SaveFailure(denied, ChooseOutputFile("other.png", png).value());
    // The 9 is the length of "other.png". With the name swapped the messages must be equal, so a
    // file called "-" gets the same wording as any other file.
    forOther.replace(forOther.find("other.png"), 9, "-");
    EXPECT_EQ(forFile, forOther);
    EXPECT_NE(SaveFailure(denied, ChooseOutput("-", png).value()), forFile);
}

} // namespace
} // namespace kanapix
