/*
 * Ties a scratch directory to an object's scope, so a test can build paths in it and list what was
 * written there.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kanapix::test {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kanapix-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name only on success;
        // otherwise m_path stays empty.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        EXPECT_FALSE(m_path.empty()) << "no temporary folder";
    }
    ~TempFolder()
    {
        // With an error_code, remove_all reports failure without throwing, which would terminate
        // the program here.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    // A copy's destructor would delete the folder under the other object.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // An absolute name replaces m_path instead of extending it.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // The names in the folder, sorted, hidden ones included.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

} // namespace kanapix::test
