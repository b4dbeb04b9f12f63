#pragma once

#include "render/base/Expected.h"

#include <optional>
#include <string>
#include <string_view>

namespace kanapix {

// U+FEFF as UTF-8, which some editors put at the start of a file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Converts UTF-8 to Shift-JIS (CP932) bytes; on failure, the first character
// without a Shift-JIS form (U+FFFD for bytes that are not UTF-8). ¥ (U+00A5)
// and ‾ (U+203E) count as having none: the system's conversion would write
// them as \ and ~.
Expected<std::string, char32_t> Utf8ToCp932(std::string_view utf8);

// The full-width character Shift-JIS has in place of one it lacks (￥ for ¥,
// ￣ for ‾); 0 when there is none.
char32_t FullWidthStandIn(char32_t cp);

// Composes each kana followed by the combining voiced or semi-voiced sound
// mark (U+3099, U+309A) into the one character NFC makes of the pair, so that
// a decomposed が is が; everything else, bytes that are not UTF-8 included,
// stays as it is.
std::string ComposeKana(std::string_view utf8);

// Converts Shift-JIS (CP932) bytes to UTF-8; a byte sequence that is not
// Shift-JIS becomes U+30FB, as the system code page does.
std::string Cp932ToUtf8(std::string_view cp932);

// The code point of one Shift-JIS character of one or two bytes; U+30FB when
// the bytes are not a character.
char32_t Cp932CharToCodePoint(std::string_view character);

// One code point as UTF-8, for messages that name a character.
std::string CodePointToUtf8(char32_t cp);
// Its number as messages give it: "U+6F22".
std::string CodePointNumber(char32_t cp);

// s with ASCII's capitals made small and every other byte left as it is,
// whatever the locale (for names and keywords compared without case).
std::string AsciiLowercase(std::string_view s);

// The well-formed UTF-8 sequence at the start of s: its code point and
// length. Length 0 when s starts with none: an empty string, a stray or cut
// short byte, an overlong form, a surrogate, or a value beyond U+10FFFF.
struct Utf8Sequence {
    char32_t codePoint { 0 };
    size_t length { 0 };
};
Utf8Sequence DecodeUtf8(std::string_view s);

// s as it may be shown inside a one-line message: a line break, a tab or a
// CR as \n, \t, \r, any other control character as \xNN (\u0085 beyond
// ASCII, and so the line separators and bidirectional controls,
// IsMessageControl, as \u2028 or \u202E), and each byte that is not part
// of a UTF-8 character as \xNN, so that an echoed value can neither break
// the line, nor reorder it, nor steer a terminal.
std::string OneLineText(std::string_view s);

// Length in bytes of the Shift-JIS character that starts with leadByte.
constexpr int Cp932CharLength(unsigned char leadByte)
{
    return (leadByte < 0x80 || (leadByte >= 0xA0 && leadByte < 0xE0)) ? 1 : 2;
}

} // namespace kanapix
