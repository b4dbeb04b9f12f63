#pragma once

// Colours in test messages as #RRGGBB and #AARRGGBB rather than as bytes.

#include "render/canvas/Color.h"

#include <cstdio>
#include <ostream>

namespace kanapix {

inline std::ostream& operator<<(std::ostream& out, Color color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(RgbOf(color)));
    return out << text;
}

inline std::ostream& operator<<(std::ostream& out, Argb pixel)
{
    char text[10];
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(ArgbOf(pixel)));
    return out << text;
}

} // namespace kanapix
