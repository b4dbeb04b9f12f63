#pragma once

namespace kanapix {

// What saving tells the user; like every message of kanapix, each ends with
// a blank line and "ぽえーん。".
inline constexpr const char* kMessageNoPicture = "画像がまだ生成されていません。\n\nぽえーん。";
inline constexpr const char* kMessageUnsupportedFormat = "その形式には対応していません。\n\nぽえーん。";
inline constexpr const char* kMessageBmpNotTransparent = "BMP形式では背景を透明にできません。\n\nぽえーん。";
inline constexpr const char* kMessageSaveFailed = "画像を保存できませんでした。\n\nぽえーん。";

} // namespace kanapix
