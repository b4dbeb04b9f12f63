#include "render/canvas/DibCanvas.h"
#include "render/fonts/FaceCache.h"
#include "render/fonts/FallbackFont.h"
#include "render/fonts/FontEngine.h"
#include "support/TempFolder.h"
#include "support/TestFonts.h"
#include "support/TestText.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace kanapix {
namespace {

using test::Sjis;

// A cache with a name and a path holding every byte the format has to escape.
CFaceCache Sample(const std::filesystem::path& folder)
{
    std::ofstream(folder / "font\tfile%.ttf") << "x";
    CFaceCache cache;
    cache.TakeFingerprint({ folder.string(), (folder / "missing").string() });
    cache.SetFace({ "ＭＳ Ｐ\tゴ\nシック%41", true }, { (folder / "font\tfile%.ttf").string(), 3, "IPA\rPゴシック", true });
    cache.SetCharacter({ "IPAゴシック", "sans-serif", false, U'∑' }, { (folder / "font\tfile%.ttf").string(), 0, "DejaVu Sans", false });
    cache.SetCharacter({ "IPAゴシック", "sans-serif", false, U'\U0010FFFF' }, {});
    cache.SetDefaultFace("");
    cache.SetFamilyNames("No\tSuch Face", {});
    cache.SetFamilyNames("ipagothic", { "IPAGothic", "IPA\tゴシック%" });
    return cache;
}

TEST(FaceCacheTest, WhatIsWrittenReadsBackTheSame)
{
    test::TempFolder folder;
    const CFaceCache cache = Sample(folder.Path());
    const std::string text = cache.Serialize();
    const std::optional<CFaceCache> read = CFaceCache::Parse(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Serialize(), text);
    EXPECT_TRUE(read->FingerprintIsCurrent());
    const FaceChoice* face = read->Face({ "ＭＳ Ｐ\tゴ\nシック%41", true });
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(*face, (FaceChoice { folder / "font\tfile%.ttf", 3, "IPA\rPゴシック", true }));
    EXPECT_EQ(read->Face({ "ＭＳ Ｐ\tゴ\nシック%41", false }), nullptr);
    EXPECT_EQ(read->Character({ "IPAゴシック", "sans-serif", false, U'∑' })->family, "DejaVu Sans");
    EXPECT_EQ(read->Character({ "IPAゴシック", "sans-serif", false, U'\U0010FFFF' }), FaceChoice {});
    EXPECT_FALSE(read->Character({ "IPAゴシック", "sans-serif", true, U'∑' }));
    EXPECT_EQ(read->DefaultFace(), "");
    ASSERT_NE(read->FamilyNames("No\tSuch Face"), nullptr);
    EXPECT_EQ(*read->FamilyNames("No\tSuch Face"), std::vector<std::string> {});
    ASSERT_NE(read->FamilyNames("ipagothic"), nullptr);
    EXPECT_EQ(*read->FamilyNames("ipagothic"), (std::vector<std::string> { "IPAGothic", "IPA\tゴシック%" }));
    EXPECT_EQ(read->FamilyNames("IPAMincho"), nullptr);

    // A font file removed since is no answer; a change to a watched path or variable spoils all.
    std::filesystem::remove(folder.Path() / "font\tfile%.ttf");
    EXPECT_EQ(read->Face({ "ＭＳ Ｐ\tゴ\nシック%41", true }), nullptr);
    EXPECT_FALSE(read->Character({ "IPAゴシック", "sans-serif", false, U'∑' }));
    EXPECT_FALSE(read->FingerprintIsCurrent()); // the folder changed with it
    const std::optional<CFaceCache> again = CFaceCache::Parse(Sample(folder.Path()).Serialize());
    ASSERT_TRUE(again && again->FingerprintIsCurrent());
    std::ofstream(folder / "missing") << "now here";
    EXPECT_FALSE(again->FingerprintIsCurrent());
}

// Whatever the file holds, reading it ends in a cache or in nothing, and a
// cache cut short anywhere is nothing.
TEST(FaceCacheTest, DamagedTextIsRefusedWithoutHarm)
{
    test::TempFolder folder;
    const std::string text = Sample(folder.Path()).Serialize();
    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_FALSE(CFaceCache::Parse(text.substr(0, length))) << length;
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = text;
        for (int i = 0; i < 1 + round % 4; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        if (const auto parsed = CFaceCache::Parse(damaged)) {
            EXPECT_TRUE(CFaceCache::Parse(parsed->Serialize()));
        }
    }
}

class FaceCacheLookupTest : public test::TestFontsSuite {
protected:
    void TearDown() override { StopFaceLookupCache(); }

    struct Answers {
        std::string family;
        std::string file;
        int sumWidth { 0 };
        std::string defaultFace;
        std::vector<std::string> names; // IPAゴシック's, asked by another of them
        CDibCanvas drawn;
    };

    static Answers Ask()
    {
        Answers answers;
        CFallbackFont font("ＭＳ ゴシック", true);
        answers.family = font.ResolvedFamily();
        answers.file = font.ResolvedFile();
        answers.sumWidth = font.MeasureCharacter("\x87\x94"); // ∑, which IPAゴシック lacks
        answers.defaultFace = DefaultFace();
        answers.names = FamilyNames("ipagothic");
        answers.drawn.Create(60, 24);
        font.DrawCharacter(answers.drawn, 0, 0, "\x87\x94", kBlack, kWhite);
        font.DrawCharacter(answers.drawn, 30, 0, Sjis("漢"), kBlack, kWhite);
        return answers;
    }

    static void ExpectSame(const Answers& a, const Answers& b)
    {
        EXPECT_EQ(a.family, b.family);
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.sumWidth, b.sumWidth);
        EXPECT_EQ(a.defaultFace, b.defaultFace);
        EXPECT_EQ(a.names, b.names);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ(a.drawn.GetPixel(x, y), b.drawn.GetPixel(x, y)) << x << "," << y;
    }
};

TEST_F(FaceCacheLookupTest, ACurrentCacheAnswersWithoutFontconfig)
{
    StopFaceLookupCache();
    const Answers uncached = Ask();
    EXPECT_EQ(uncached.family, "IPAゴシック");
    EXPECT_EQ(uncached.defaultFace, "IPA Pゴシック");
    EXPECT_NE(std::find(uncached.names.begin(), uncached.names.end(), "IPAゴシック"), uncached.names.end());
    EXPECT_FALSE(FaceLookupCacheToStore()); // no cache, nothing to keep

    StartFaceLookupCache("");
    int lookups = FontConfigLookups();
    ExpectSame(Ask(), uncached);
    EXPECT_EQ(FontConfigLookups(), lookups + 4); // the face, ∑, the default face and the family's names
    std::optional<std::string> stored = FaceLookupCacheToStore();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(FaceLookupCacheToStore()); // given once

    // As the next run would: the engine forgets, the cache remembers.
    StartFaceLookupCache(*stored);
    lookups = FontConfigLookups();
    ExpectSame(Ask(), uncached);
    EXPECT_EQ(FontConfigLookups(), lookups);
    EXPECT_FALSE(FaceLookupCacheToStore()); // nothing new to keep

    // A face not asked for before is looked up and added.
    EXPECT_EQ(CFallbackFont("ＭＳ 明朝", false).ResolvedFamily(), "IPA明朝");
    EXPECT_EQ(FontConfigLookups(), lookups + 1);
    stored = FaceLookupCacheToStore();
    ASSERT_TRUE(stored);
    StartFaceLookupCache(*stored);
    EXPECT_EQ(CFallbackFont("ＭＳ 明朝", false).ResolvedFamily(), "IPA明朝");
    ExpectSame(Ask(), uncached);
    EXPECT_EQ(FontConfigLookups(), lookups + 1);
}

// Text that is no cache, or one whose fingerprint no longer holds, starts
// afresh: every lookup goes to fontconfig again and the new cache replaces it.
TEST_F(FaceCacheLookupTest, AStaleOrDamagedCacheIsAskedAgainAndReplaced)
{
    StartFaceLookupCache("");
    const Answers uncached = Ask();
    const std::optional<std::string> good = FaceLookupCacheToStore();
    ASSERT_TRUE(good);
    // A path that was a folder when the cache was made and is gone now.
    const std::string stale = "kanapix-faces 2\nfp\tpath:/kanapix-no-such-folder\td 1.0\n" + good->substr(good->find('\n') + 1);
    const std::string cases[] = { good->substr(0, good->size() / 2), "garbage\n", stale };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        StartFaceLookupCache(text);
        const int lookups = FontConfigLookups();
        ExpectSame(Ask(), uncached);
        EXPECT_EQ(FontConfigLookups(), lookups + 4);
        EXPECT_EQ(FaceLookupCacheToStore(), good);
    }
}

} // namespace
} // namespace kanapix
