// Every PNG the writer makes decodes, in libpng and in Pillow, to the very
// picture it was given: the encoder picks a smaller form only when no pixel
// changes its colour or its opacity in it.
#include "export/PngWriter.h"
#include "render/picture/Generator.h"
#include "render/picture/OutputPicture.h"
#include "support/Colors.h"
#include "support/Encoded.h"
#include "support/ImageFiles.h"
#include "support/TempFolder.h"
#include "support/TestFonts.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace kanapix {
namespace {

// One row of the table. The label is a std::string because random and grown rows build theirs at
// run time; the text may stay a pointer, as each one points to a string literal.
struct Combination {
    std::string what;
    const char* text;
    OutputOptions options;
};

// The picture as pixels: RGBA bytes, row by row, the colour of a fully
// transparent pixel set to zero (it is anyone's).
std::vector<uint8_t> Expected(const CRgbaPicture& picture)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const Argb pixel = picture.Pixel(x, y);
            const Color color = AlphaOf(pixel) == 0 ? kBlack : ColorOf(pixel);
            rgba.insert(rgba.end(), { RedOf(color), GreenOf(color), BlueOf(color), AlphaOf(pixel) });
        }
    return rgba;
}

// Lays the decoded file out as Expected does the picture, joining the canvas colours with the
// alphas, which lie row by row in an array of their own. Both have to blank the colour under alpha
// 0, or files would differ where nothing shows.
std::vector<uint8_t> Decoded(const test::PngFile& file)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < file.canvas.GetHeight(); ++y)
        for (int x = 0; x < file.canvas.GetWidth(); ++x) {
            const uint8_t alpha = file.alpha[static_cast<size_t>(y * file.canvas.GetWidth() + x)];
            const Color color = alpha == 0 ? kBlack : file.canvas.GetPixel(x, y);
            rgba.insert(rgba.end(), { RedOf(color), GreenOf(color), BlueOf(color), alpha });
        }
    return rgba;
}

// Where the first pixel differs, for a message a person can act on.
std::string FirstDifference(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got, int width)
{
    // Has to come first: std::equal below is given no end for got, so a shorter one would be read
    // past its end.
    if (want.size() != got.size())
        return "sizes differ: " + std::to_string(want.size()) + " and " + std::to_string(got.size()) + " bytes";
    for (size_t i = 0; i < want.size(); i += 4)
        if (!std::equal(want.begin() + static_cast<std::ptrdiff_t>(i), want.begin() + static_cast<std::ptrdiff_t>(i + 4), got.begin() + static_cast<std::ptrdiff_t>(i))) {
            char line[96];
            // Byte 92 in a picture 10 pixels wide is pixel 23, so column 3 of row 2. Even two
            // 20-digit coordinates make only 81 characters, which fit the buffer.
            std::snprintf(line, sizeof line, "pixel (%zu, %zu): want %02X%02X%02X/%02X, got %02X%02X%02X/%02X", i / 4 % static_cast<size_t>(width),
                i / 4 / static_cast<size_t>(width), want[i], want[i + 1], want[i + 2], want[i + 3], got[i], got[i + 1], got[i + 2], got[i + 3]);
            return line;
        }
    return {};
}

// Builds the table in three parts: 2 texts by 11 rows make 22 fixed combinations, then come 60
// random ones, then the first 22 again with scale 3 and margin 2, 104 in all. The last part finds
// the fixed ones by their place at the front, so they have to be added first.
std::vector<Combination> Combinations()
{
    const Color grey = MakeColor(0x80, 0x80, 0x80);
    const Color navy = MakeColor(0, 0, 0x80);
    struct Row {
        const char* what;
        Color text;
        Color back;
        uint8_t textAlpha;
        uint8_t backAlpha;
        bool transparent;
    };
    const Row rows[] = {
        { "black on white", kBlack, kWhite, 0xFF, 0xFF, false },
        { "navy on white", navy, kWhite, 0xFF, 0xFF, false },
        // See-through letters: the background shows where the text is.
        { "see-through letters on black", kWhite, kBlack, 0, 0xFF, false },
        { "see-through letters on white", kBlack, kWhite, 0, 0xFF, false },
        { "see-through letters on their own grey", grey, grey, 0, 0xFF, false },
        { "grey on grey", grey, grey, 0xFF, 0xFF, false },
        { "half see-through text", kBlack, kWhite, 0x80, 0xFF, false },
        { "half see-through background", navy, kWhite, 0xFF, 0x80, false },
        { "transparent background", kBlack, kWhite, 0xFF, 0xFF, true },
        { "white on a transparent background", kWhite, kBlack, 0xFF, 0xFF, true },
        { "faint text on a transparent background", navy, grey, 0x40, 0, false },
    };
    std::vector<Combination> table;
    for (const char* text : { "かなカナ", "ぽえーん漢字ABC" })
        for (const Row& row : rows)
            table.push_back({ row.what, text,
                { .transparent = row.transparent, .textColor = row.text, .backColor = row.back, .textAlpha = row.textAlpha, .backAlpha = row.backAlpha } });
    // Random colours, alphas, scales and margins, the same every run.
    std::mt19937 random(20261218);
    const char* const texts[] = { "かなカナ", "ぽえーん漢字ABC", "ゃゅょ\nだ", "あ", "ﾊﾝｶｸ 123" };
    for (int i = 0; i < 60; ++i) {
        OutputOptions options;
        const auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
        // Draws twice on every call, as the array is filled before one of its entries is picked.
        // Adding, dropping or moving a draw in this loop changes the combinations that follow.
        const auto level = [&] { return std::array<uint8_t, 4> { 0, 0x80, 0xFF, byte() }[random() % 4]; };
        options.textColor = random() % 3 == 0 ? MakeColor(level(), level(), level()) : MakeColor(byte(), byte(), byte());
        // One time in three the background takes the text's own colour, so that only alpha can
        // tell the letters from it.
        options.backColor = random() % 3 == 0 ? ColorFromRgb(RgbOf(options.textColor)) : MakeColor(level(), level(), level());
        // 0xFF is listed twice so that full opacity comes up at least half the time; the margins
        // below favour 0 the same way.
        options.textAlpha = std::array<uint8_t, 4> { 0, 0xFF, 0xFF, byte() }[random() % 4];
        options.backAlpha = std::array<uint8_t, 4> { 0, 0xFF, 0xFF, byte() }[random() % 4];
        options.transparent = random() % 4 == 0;
        options.scale = 1 + static_cast<int>(random() % 4);
        options.margin = std::array<int, 3> { 0, 0, 3 }[random() % 3];
        table.push_back({ "random " + std::to_string(i), texts[random() % std::size(texts)], options });
    }
    // Each combination again, grown and framed.
    const size_t fixed = table.size();
    // The size was taken beforehand because the loop appends to the table it walks. 22 is 2 texts
    // by 11 rows and has to follow when either list changes, or random rows get grown or fixed
    // ones left out.
    for (size_t i = 0; i < fixed && i < 22; ++i) {
        // A copy, not a reference: push_back may move the table's storage.
        Combination grown = table[i];
        grown.what += ", 3x with a margin";
        grown.options.scale = 3;
        grown.options.margin = 2;
        table.push_back(grown);
    }
    return table;
}

class PngRoundTrip : public test::TestFontsSuite {
};

// Sends each combination through generation, output and encoder, checks the bytes with ReadPng at
// once, and leaves the PNG and the wanted pixels in a temporary folder. A single Python run at the
// end then goes through the whole folder.
TEST_F(PngRoundTrip, EveryPixelReadsBackInLibpngAndPillow)
{
    const test::TempFolder folder;
    const std::vector<Combination> table = Combinations();
    std::ofstream list(folder.Path() / "list.txt");
    for (size_t i = 0; i < table.size(); ++i) {
        const Combination& c = table[i];
        SCOPED_TRACE(c.what + ": " + c.text);
        const OutputOptions& o = c.options;
        const GenerationResult generated = GeneratePicture({ .sourceText = test::Sjis(c.text),
            .style = { .textColor = o.textColor, .backColor = o.backColor, .textAlpha = o.textAlpha, .backAlpha = o.backAlpha } });
        const CRgbaPicture picture = PrepareOutput(generated, { .scale = o.scale, .margin = o.margin, .transparent = o.transparent });
        // An ASSERT ends the whole test, Pillow's part included. The pixel comparison further down
        // is an EXPECT, so one wrong picture still lets the rest be checked.
        ASSERT_TRUE(picture.IsValid());
        const std::vector<uint8_t> png = test::PngBytes(picture);
        const std::vector<uint8_t> want = Expected(picture);
        const test::PngFile file = test::ReadPng(png);
        // Byte counts alone would not catch swapped sides: 6 x 10 and 10 x 6 pixels both give 240
        // bytes.
        ASSERT_EQ(file.canvas.GetWidth(), picture.Width());
        ASSERT_EQ(file.canvas.GetHeight(), picture.Height());
        const std::string difference = FirstDifference(want, Decoded(file), picture.Width());
        EXPECT_TRUE(difference.empty()) << "libpng: " << difference << " (colour type " << file.colorType << ", " << file.bitDepth << " bits)";

        const std::string name = std::to_string(i);
        std::ofstream(folder.Path() / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::ofstream(folder.Path() / (name + ".rgba"), std::ios::binary).write(reinterpret_cast<const char*>(want.data()), static_cast<std::streamsize>(want.size()));
        // The script splits at the first space only, so the label may hold spaces but no line
        // break. The text could not go here as it is: one of them contains a newline.
        list << name << ' ' << c.what << '\n';
    }
    // Lines still in the buffer would be missing when the script reads the list.
    list.close();

    // Pillow reads every file and names each whose pixels are not the picture's.
    const std::string script = R"(
import sys, os
from PIL import Image
folder = sys.argv[1]
bad = 0
for line in open(os.path.join(folder, 'list.txt'), encoding='utf-8'):
    name, what = line.rstrip('\n').split(' ', 1)
    image = Image.open(os.path.join(folder, name + '.png'))
    # Pillow before 12 keeps a 1-bit grey's tRNS value 1 although its own
    # white is 255, and so finds no pixel transparent (its issue 9281).
    if image.mode == '1' and image.info.get('transparency') == 1:
        image.info['transparency'] = 255
    got = bytearray(image.convert('RGBA').tobytes())
    for i in range(0, len(got), 4):
        if got[i + 3] == 0:
            got[i:i + 3] = b'\0\0\0'
    want = open(os.path.join(folder, name + '.rgba'), 'rb').read()
    if bytes(got) != want:
        bad += 1
        print('differs:', what, image.mode, image.info.get('transparency'))
print('checked', sum(1 for _ in open(os.path.join(folder, 'list.txt'), encoding='utf-8')), 'files,', bad, 'differ')
sys.exit(1 if bad else 0)
)";
    std::ofstream(folder.Path() / "check.py") << script;
    // The quotes keep a folder with spaces in one argument, and 2>&1 brings a Python traceback
    // into the output that the failures print.
    const std::string command = "/usr/bin/python3 '" + (folder.Path() / "check.py").string() + "' '" + folder.Path().string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    // The script exits with 1 when a picture differs, and an uncaught Python exception gives a
    // nonzero status too.
    EXPECT_EQ(status, 0) << output;
    // An empty list would also end with status 0, so the number of files has to match as well.
    EXPECT_NE(output.find("checked " + std::to_string(table.size()) + " files, 0 differ"), std::string::npos) << output;
}

} // namespace
} // namespace kanapix
