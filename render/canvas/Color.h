#pragma once

// The two kinds of colour kanapix knows, each a type of its own so that
// neither can be taken for the other or for a plain number.

#include <cstdint>

namespace kanapix {

// An opaque colour, 0x00RRGGBB. The canvas keeps its pixels as these words:
// blue, green, red and a zero byte from the lowest address up.
enum class Color : uint32_t {};

constexpr Color MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return Color { static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue };
}
// 0xRRGGBB, as a colour is written (#RRGGBB); the top byte is not looked at.
constexpr Color ColorFromRgb(uint32_t rgb) { return Color { rgb & 0xFFFFFF }; }
constexpr uint32_t RgbOf(Color c) { return static_cast<uint32_t>(c); }
constexpr uint8_t RedOf(Color c) { return static_cast<uint8_t>(RgbOf(c) >> 16); }
constexpr uint8_t GreenOf(Color c) { return static_cast<uint8_t>(RgbOf(c) >> 8); }
constexpr uint8_t BlueOf(Color c) { return static_cast<uint8_t>(RgbOf(c)); }

constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kWhite = MakeColor(255, 255, 255);

// A colour with its opacity, 0xAARRGGBB, not premultiplied: a pixel as it
// leaves the program.
enum class Argb : uint32_t {};

constexpr Argb MakeArgb(uint8_t alpha, Color color) { return Argb { static_cast<uint32_t>(alpha) << 24 | RgbOf(color) }; }
constexpr uint32_t ArgbOf(Argb pixel) { return static_cast<uint32_t>(pixel); }
constexpr uint8_t AlphaOf(Argb pixel) { return static_cast<uint8_t>(ArgbOf(pixel) >> 24); }
// The colour without its opacity.
constexpr Color ColorOf(Argb pixel) { return ColorFromRgb(ArgbOf(pixel)); }

} // namespace kanapix
