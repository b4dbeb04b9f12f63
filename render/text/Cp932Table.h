#pragma once

// Shift-JIS (CP932) one character at a time, as tables that
// tools/cp932table.cpp generates at build time from the build machine's
// iconv: the one conversion of every build, the WebAssembly one included,
// whose C library has no CP932.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kanapix {

namespace cp932 {
struct CodePair {
    uint16_t codePoint;
    uint16_t code; // one byte (below 0x100) or lead and trail byte
};
extern const CodePair kEncode[]; // sorted by code point
extern const size_t kEncodeSize;
extern const char32_t kDropped[]; // sorted; iconv converts these to nothing
extern const size_t kDroppedSize;
extern const uint16_t kSingleByte[128]; // bytes 0x80-0xFF alone; 0: none
extern const uint16_t kDoubleByte[64 * 256]; // lead bytes 0x80-0x9F, 0xE0-0xFF by trail byte; 0: none
} // namespace cp932

// The CP932 bytes of a code point: one or two, or none at all for the few
// that iconv drops (the tag characters); nothing when CP932 lacks it.
std::optional<std::string> Cp932Bytes(char32_t codePoint);

// The one code point that one or two CP932 bytes stand for; nothing when
// they are no character, part of one, or more than one.
std::optional<char32_t> Cp932Decode(std::string_view bytes);

} // namespace kanapix
