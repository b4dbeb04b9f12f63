#include "export/ImageFormat.h"

#include <gtest/gtest.h>

namespace kanapix {
namespace {

TEST(ImageFormat, OnlyTheExtensionOfTheFileNameCounts)
{
    struct Case {
        const char* path;
        std::optional<ImageFormat> format;
    };
    const Case cases[] = {
        { "picture.png", ImageFormat::Png },
        { "picture.PNG", ImageFormat::Png },
        { "picture.pNg", ImageFormat::Png },
        { "picture.bmp", ImageFormat::Bmp },
        { "PICTURE.BMP", ImageFormat::Bmp },
        { "/home/user/写真/ぽえーん。.png", ImageFormat::Png },
        { "old.jpg.png", ImageFormat::Png },
        { ".png", ImageFormat::Png }, // a name that is all extension, as the file dialog sees it
        { "picture.jpg", std::nullopt },
        { "picture.gif", std::nullopt },
        { "picture", std::nullopt },
        { "picture.", std::nullopt },
        { "", std::nullopt },
        { "picture.ｐｎｇ", std::nullopt }, // full-width letters are not lower-cased into ASCII
        { "picture.ＰＮＧ", std::nullopt },
        { "picture.png.bak", std::nullopt },
        { "picture.pngx", std::nullopt },
        { "picture. png", std::nullopt },
        { "folder.png/picture", std::nullopt }, // a dot in a folder's name is no extension
        { "folder.png/", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFromFileName(c.path), c.format) << '"' << c.path << '"';
}

} // namespace
} // namespace kanapix
