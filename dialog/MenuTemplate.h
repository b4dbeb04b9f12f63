#pragma once

// The preview's menu (IDM_PREVIEW) in words: its items' identifiers,
// captions and access keys, which the window's menu and the page's row of
// controls under the preview both show. The window writes the access key
// after the caption, 「画像をコピー(&C)」; the page shows the caption alone.

#include <array>
#include <string>

namespace kanapix {

struct MenuItemTemplate {
    const char* idName; // also the action's objectName
    const char* caption; // UTF-8
    char accessKey;
};

inline constexpr MenuItemTemplate kMenuCopyPicture { "IDM_COPY_PICTURE", "画像をコピー", 'C' };
// The submenu of the scales below.
inline constexpr MenuItemTemplate kMenuScale { "IDM_SCALE", "拡大", 'Z' };
inline constexpr MenuItemTemplate kMenuTransparent { "IDM_TRANSPARENT", "背景を透明にする", 'T' };

// The scales 拡大 offers, the first chosen at the start. Each is an item of
// its own, IDM_SCALE_<scale>, with the digit as its access key.
inline constexpr std::array<int, 4> kMenuScales { 1, 2, 3, 4 };

// A scale as its item says it: 「2×」.
inline std::string ScaleCaption(int scale)
{
    return std::to_string(scale) + "×";
}

// The scale as the preview's tooltip says it: 「拡大: 2×」.
inline std::string PreviewScaleCaption(int scale)
{
    return kMenuScale.caption + std::string(": ") + ScaleCaption(scale);
}

} // namespace kanapix
