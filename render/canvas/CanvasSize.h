#pragma once

namespace kanapix {

// The canvas every picture is drawn on; a picture takes at most 398 × 72 of it.
constexpr int kCanvasWidth = 400;
constexpr int kCanvasHeight = 72;

} // namespace kanapix
