#pragma once

// BmpWriter: a picture as a Windows bitmap file, in memory.
//
//     std::vector<uint8_t> file = EncodeBmp(canvas, width, height);
//
// Writes the top-left width x height pixels of the canvas as a standard
// bitmap file: the 14-byte file header, a 40-byte BITMAPINFOHEADER, then
// 24 bits per pixel (blue, green, red), rows bottom-up, each padded to a
// multiple of 4 bytes; no compression, no colour table, 96 dots per inch.
// Returns an empty vector when there is nothing to write (an empty canvas,
// or a size that is not positive or reaches past the canvas).

#include <cstdint>
#include <vector>

namespace kanapix {

class CDibCanvas;

std::vector<uint8_t> EncodeBmp(const CDibCanvas& canvas, int width, int height);

} // namespace kanapix
