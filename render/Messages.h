#pragma once

namespace kanapix {

// What generation tells the user. Every message kanapix shows ends with a
// blank line and this closing line (the save messages are in export/).
inline constexpr const char* kMessageLineTooWide = "横幅が長すぎます。行をもっと短くしてください。\n\nぽえーん。";
inline constexpr const char* kMessageNoSourceText = "生成元の文が入力されていません。\n\nぽえーん。";

} // namespace kanapix
