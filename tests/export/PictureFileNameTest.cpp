/*
 * Pins how PictureFileName makes a PNG name from a text: it keeps the first line, puts underscores
 * for characters and bytes a name cannot hold, trims the ends, caps the length and falls back to
 * kanapix.png when nothing is left.
 */
#include "export/PictureFileName.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

TEST(PictureFileName, TheFirstLineMadeSafe)
{
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        { "かなぴくす", "かなぴくす.png" },
        { "一行目\n二行目", "一行目.png" },
        { "一行目\r\n二行目", "一行目.png" },
        { "ABC 漢字 ∑", "ABC 漢字 ∑.png" },
        { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.png" },
        { "tab\there", "tab_here.png" },
        { "..hidden", "hidden.png" },
        { "  spaced  ", "spaced.png" },
        { "\u3000全角空白\u3000", "全角空白.png" },
        { "ends with a dot.", "ends with a dot.png" },
        { "..", "kanapix.png" },
        { "", "kanapix.png" },
        { "\nsecond line only", "kanapix.png" },
        { "/", "_.png" },
        { "bad \xFF byte", "bad _ byte.png" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureFileName(c.text), c.name) << c.text;
}

TEST(PictureFileName, ALongLineIsCutOnACharacterBoundary)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "あ"; // 3 bytes each
    const std::string name = PictureFileName(text);
    // 198 bytes are 66 whole characters; a 67th would end at byte 201, so a cap of 200 bytes gives
    // the same cut.
    EXPECT_EQ(name, text.substr(0, 198) + ".png");
}

} // namespace
} // namespace kanapix
