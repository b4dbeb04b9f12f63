#include "render/fonts/FallbackFont.h"
#include "render/fonts/FontList.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kanapix {
namespace {

using Faces = std::vector<std::string>;

class FontListTest : public test::TestFontsSuite { };

TEST_F(FontListTest, ListsTheJapaneseFamiliesOnceEachByTheirJapaneseNamesSorted)
{
    // DejaVu Sans draws no Japanese and stays out; each IPA family is one
    // name, the one in Japanese, though two of them are also installed under
    // their Latin names.
    EXPECT_EQ(ListFallbackFaces(), (Faces { "IPA Pゴシック", "IPA P明朝", "IPAゴシック", "IPA明朝" }));
}

TEST_F(FontListTest, EveryListedNameResolvesToItsOwnFamily)
{
    const Faces faces = ListFallbackFaces();
    ASSERT_FALSE(faces.empty());
    for (const std::string& face : faces) {
        for (bool bold : { false, true }) {
            CFallbackFont font(face, bold);
            EXPECT_EQ(font.ResolvedFamily(), face) << (bold ? "bold" : "normal");
        }
    }
    EXPECT_EQ(CFallbackFont("IPAゴシック", false).ResolvedFile(), test::kIpaGothicFile);
    EXPECT_EQ(CFallbackFont("IPA P明朝", false).ResolvedFile(), test::kIpaPMinchoFile);
}

TEST(FontList, SortsCaseInsensitivelyWithByteOrderBreakingTies)
{
    struct Case {
        Faces in;
        Faces sorted;
    };
    const Case cases[] = {
        { { "ipa b", "Ipa C", "IPA a" }, { "IPA a", "ipa b", "Ipa C" } },
        // Full-width Latin letters fold like ASCII ones.
        { { "ｂ", "Ａ", "ｃ" }, { "Ａ", "ｂ", "ｃ" } },
        // Names equal but for case keep one order, whatever order they come in.
        { { "abc", "ABC", "Abc" }, { "ABC", "Abc", "abc" } },
        { { "Abc", "abc", "ABC" }, { "ABC", "Abc", "abc" } },
        { {}, {} },
    };
    for (const Case& c : cases) {
        Faces names = c.in;
        SortFaceNames(names);
        EXPECT_EQ(names, c.sorted) << ::testing::PrintToString(c.in);
    }
}

TEST(FontList, DefaultFaceIsTheExactMatchElseTheStandInElseTheBestJapaneseElseTheFirstItem)
{
    const std::string msPGothic = kDefaultFallbackFace;
    ASSERT_EQ(msPGothic, "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
    struct Case {
        Faces faces;
        std::string standIn;
        std::string bestJapanese;
        int index;
    };
    const Case cases[] = {
        { { msPGothic }, "", "", 0 },
        { { "IPA Pゴシック", "IPAゴシック", msPGothic, "ＭＳ 明朝" }, "IPA Pゴシック", "IPAゴシック", 2 },
        { { "@ＭＳ Ｐゴシック", "IPAゴシック", msPGothic }, "", "", 2 },
        // A full-width space, ASCII letters, a missing space: not the default face.
        { { "IPAゴシック", "ＭＳ　Ｐゴシック" }, "", "", 0 },
        { { "IPAゴシック", "MS Pゴシック", "MS PGothic" }, "", "", 0 },
        { { "IPA明朝", "ＭＳＰゴシック" }, "", "", 0 },
        // Without it, the stand-in, wherever it sorts; then the best match for Japanese.
        { { "Droid Sans Fallback", "IPA Pゴシック", "IPAゴシック" }, "IPA Pゴシック", "IPAゴシック", 1 },
        { { "Droid Sans Fallback", "IPA明朝", "IPAゴシック" }, "", "IPAゴシック", 2 },
        { { "Droid Sans Fallback", "IPAゴシック" }, "IPA Pゴシック", "", 0 },
        { { "Droid Sans Fallback", "IPAゴシック" }, "", "Noto Sans CJK JP", 0 },
        { {}, "IPA Pゴシック", "IPAゴシック", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultFallbackFaceIndex(c.faces, c.standIn, c.bestJapanese), c.index) << ::testing::PrintToString(c.faces);
}

TEST_F(FontListTest, InstalledFamiliesAreFoundByAnyOfTheirNames)
{
    // In the order of the locale's language; the order is no promise.
    const auto sorted = [](Faces names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    const Faces ipaPGothic { "IPA Pゴシック", "IPAPGothic" };
    EXPECT_EQ(sorted(InstalledFamilyNames("IPAPGothic")), ipaPGothic);
    EXPECT_EQ(sorted(InstalledFamilyNames("IPA Pゴシック")), ipaPGothic);
    EXPECT_EQ(sorted(InstalledFamilyNames("ipapgothic")), ipaPGothic);
    EXPECT_EQ(InstalledFamilyNames("MS UI Gothic"), Faces {});
    EXPECT_EQ(BestJapaneseFamily("IPAPGothic"), "IPA Pゴシック");
    // The test fonts have no rules: a name not installed finds a Japanese face all the same.
    const Faces listed = ListFallbackFaces();
    EXPECT_NE(std::find(listed.begin(), listed.end(), BestJapaneseFamily("MS UI Gothic")), listed.end());
}

} // namespace
} // namespace kanapix
