#pragma once

namespace kanapix {

// Every message kanapix shows ends with a blank line and this closing line.
inline constexpr const char* kMessageLineTooWide = "横幅が長すぎます。行をもっと短くしてください。\n\nぽえーん。";
inline constexpr const char* kMessageNoSourceText = "生成元の文が入力されていません。\n\nぽえーん。";
inline constexpr const char* kMessageNoPicture = "画像がまだ生成されていません。\n\nぽえーん。";
inline constexpr const char* kMessageUnsupportedFormat = "その形式には対応していません。\n\nぽえーん。";
inline constexpr const char* kMessageSaveFailed = "画像を保存できませんでした。\n\nぽえーん。";

} // namespace kanapix
