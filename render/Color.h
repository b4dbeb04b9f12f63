#pragma once

#include <cstdint>

namespace kanapix {

// 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23, top byte zero.
using Color = uint32_t;

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;

constexpr Color MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<Color>(red) | static_cast<Color>(green) << 8 | static_cast<Color>(blue) << 16;
}
constexpr uint8_t RedOf(Color c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GreenOf(Color c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(Color c) { return static_cast<uint8_t>(c >> 16); }

} // namespace kanapix
