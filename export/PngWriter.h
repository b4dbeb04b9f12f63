#pragma once

// PngWriter: a picture as a PNG file, in memory.
//
//     std::vector<uint8_t> file = EncodePng(picture);
//
// Writes the picture as a plain PNG
// (IHDR, PLTE when there is a palette, IDAT, IEND; no ancillary chunks, no
// transparency, not interlaced), as small as it cheaply gets without losing
// a pixel:
//   - at most 256 colours: an indexed image of the smallest bit depth that
//     holds them (1 bit for two colours, then 2, 4, 8), entries in the order
//     the colours first appear, row by row from the top left; but greyscale
//     instead when every colour is a grey and the greys fit in as few bits
//     (black text on white: no palette to store);
//   - more colours: 8-bit truecolour (RGB).
// Rows go unfiltered through zlib at a middle level: within a tenth of what
// optipng -o7 makes of the same picture, at a small part of its cost.
// Returns an empty vector when there is nothing to write (an invalid
// picture) or libpng fails.

#include "render/Picture.h"

#include <cstdint>
#include <vector>

namespace kanapix {

std::vector<uint8_t> EncodePng(const CPicture& picture);

} // namespace kanapix
