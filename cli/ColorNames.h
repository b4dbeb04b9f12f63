#pragma once

#include "render/canvas/Color.h"

#include <optional>
#include <string_view>

namespace kanapix {

// The colour a CSS colour name stands for ("red", "navy", "RebeccaPurple"),
// in any case; nothing for any other word. "transparent" is not a colour
// here: it is an alpha, which the colour options read themselves.
std::optional<Color> ColorByName(std::string_view name);

} // namespace kanapix
