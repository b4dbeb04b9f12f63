#pragma once

#include "render/fonts/FontEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kanapix::test {

inline const std::string kIpaGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const std::string kIpaPGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
inline const std::string kIpaMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
inline const std::string kIpaPMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf";
inline const std::string kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A suite whose font engine sees only the fonts of tests/data/fonts/fonts.conf
// (the four IPA faces and DejaVu Sans), whatever the machine prefers. The
// configuration is loaded through a wrapper that gives fontconfig a cache
// directory of its own; the system's fonts come back after the suite.
class TestFontsSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseFonts(""); }

    // The test fonts and what `extra` (the body of a fontconfig configuration) adds.
    static void UseFonts(const std::string& extra)
    {
        s_available = true;
        for (const std::string& file : { kIpaGothicFile, kIpaPGothicFile, kIpaMinchoFile, kIpaPMinchoFile, kDejaVuSansFile })
            s_available = s_available && std::filesystem::exists(file);
        if (!s_available)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "kanapix-fonts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        s_directory = pattern;
        const std::filesystem::path wrapper = s_directory / "fonts.conf";
        std::ofstream(wrapper) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                               << "  <include>" KANAPIX_TEST_DATA_DIR "/fonts/fonts.conf</include>\n"
                               << "  <cachedir>" << (s_directory / "cache").string() << "</cachedir>\n"
                               << extra << "\n"
                               << "</fontconfig>\n";
        ASSERT_TRUE(UseFontConfiguration(wrapper.string()));
    }

    static void TearDownTestSuite()
    {
        if (s_directory.empty())
            return;
        EXPECT_TRUE(UseFontConfiguration(""));
        std::filesystem::remove_all(s_directory);
        s_directory.clear();
    }

    void SetUp() override
    {
        if (!s_available)
            GTEST_SKIP() << "the IPA fonts (fonts-ipafont-gothic, fonts-ipafont-mincho) or DejaVu Sans are not installed";
    }

private:
    static inline bool s_available { false };
    static inline std::filesystem::path s_directory;
};

} // namespace kanapix::test
