#pragma once

namespace kanapix {

// The C0 and C1 control characters and DEL: nothing to draw, and messages
// name them by number.
constexpr bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

} // namespace kanapix
