#pragma once

#include "export/SaveError.h"

namespace kanapix {

// What saving tells the user; like every message of kanapix, each ends with
// a blank line and "ぽえーん。".
inline constexpr const char* kMessageNoPicture = "画像がまだ生成されていません。\n\nぽえーん。";
inline constexpr const char* kMessageUnsupportedFormat = "その形式には対応していません。\n\nぽえーん。";
inline constexpr const char* kMessageBmpNotTransparent = "BMP形式では背景を透明にできません。\n\nぽえーん。";
inline constexpr const char* kMessageSaveFailed = "画像を保存できませんでした。\n\nぽえーん。";

// The window's words for why a picture was not saved.
inline const char* SaveErrorMessage(const SaveError& error)
{
    switch (error.kind) {
    case SaveError::Kind::NoFormat:
        return kMessageUnsupportedFormat;
    case SaveError::Kind::NotOpaque:
        return kMessageBmpNotTransparent;
    case SaveError::Kind::NotAFile:
    case SaveError::Kind::System:
        break;
    }
    return kMessageSaveFailed;
}

} // namespace kanapix
