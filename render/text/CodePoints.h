#pragma once

namespace kanapix {

// The C0 and C1 control characters and DEL: nothing to draw, and messages
// name them by number.
constexpr bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// What messages name by number besides those: the line and paragraph
// separators, which break a line, and the bidirectional embeddings,
// overrides and isolates, which make a terminal show the rest of the line
// in another order than it was written.
constexpr bool IsMessageControl(char32_t c)
{
    return IsControl(c) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace kanapix
