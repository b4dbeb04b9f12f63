#pragma once

namespace kanapix {

// Every message kanapix shows ends with a blank line and this closing line.
#define KANAPIX_MESSAGE(sentence) sentence "\n\nぽえーん。"
inline constexpr const char* kMessageEnding = "\n\nぽえーん。";

// What generation tells the user.
inline constexpr const char* kMessageLineTooWide = KANAPIX_MESSAGE("横幅が長すぎます。行をもっと短くしてください。");
inline constexpr const char* kMessageNoSourceText = KANAPIX_MESSAGE("生成元の文が入力されていません。");

// What saving tells the user (the window's words for a SaveError are
// app/SaveMessages.h's).
inline constexpr const char* kMessageNoPicture = KANAPIX_MESSAGE("画像がまだ生成されていません。");
inline constexpr const char* kMessageUnsupportedFormat = KANAPIX_MESSAGE("その形式には対応していません。");
inline constexpr const char* kMessageBmpNotTransparent = KANAPIX_MESSAGE("BMP形式では背景を透明にできません。");
inline constexpr const char* kMessageSaveFailed = KANAPIX_MESSAGE("画像を保存できませんでした。");

} // namespace kanapix
