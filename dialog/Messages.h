#pragma once

// The window's sentences, which the page shows too: the core says what
// happened as a kind, and these are its words for it.

#include "render/picture/Generator.h"
#include "render/text/SourceText.h"

#include <string>

namespace kanapix {

// Every message kanapix shows ends with a blank line and this closing line.
#define KANAPIX_MESSAGE(sentence) sentence "\n\nぽえーん。"
inline constexpr const char* kMessageEnding = "\n\nぽえーん。";

// What generation tells the user.
inline constexpr const char* kMessageLineTooWide = KANAPIX_MESSAGE("横幅が長すぎます。行をもっと短くしてください。");
inline constexpr const char* kMessageNoSourceText = KANAPIX_MESSAGE("生成元の文が入力されていません。");

// What saving tells the user (the window's words for a SaveError are
// dialog/SaveMessages.h's).
inline constexpr const char* kMessageNoPicture = KANAPIX_MESSAGE("画像がまだ生成されていません。");
inline constexpr const char* kMessageUnsupportedFormat = KANAPIX_MESSAGE("その形式には対応していません。");
inline constexpr const char* kMessageBmpNotTransparent = KANAPIX_MESSAGE("BMP形式では背景を透明にできません。");
inline constexpr const char* kMessageSaveFailed = KANAPIX_MESSAGE("画像を保存できませんでした。");

// The window's sentence for what generation told it.
const char* GenerationSentence(GenerationMessage message);

// What the window says of a character that neither a glyph nor any
// installed face can draw: its name, and what to install.
std::string NoFontDrawsMessage(char32_t character);

// Says in Japanese what an insertion into the edit box left out and why,
// naming the limit or the first character Shift-JIS lacks (and the
// full-width character to type instead of ¥ or ‾); empty when nothing was.
std::string DescribeLeftOut(const SourceTextInsertion& insertion);

} // namespace kanapix
