#pragma once

// PngWriter: a picture as a PNG file, in memory.
//
//     if (const Saved<std::vector<uint8_t>> file = EncodePng(PrepareOutput(picture, options)))
//         ... *file
//
// Writes the picture as a plain PNG
// (IHDR, PLTE when there is a palette, tRNS when something is not opaque,
// IDAT, IEND; no other ancillary chunks, not interlaced), as small as it
// cheaply gets without losing a pixel:
//   - at most 256 colours (alpha included): an indexed image of the smallest
//     bit depth that holds them (1 bit for two colours, then 2, 4, 8),
//     entries in the order the colours first appear, row by row from the top
//     left, except that those not opaque go first, their alphas in tRNS;
//     but greyscale instead when every colour is a grey and the greys fit in
//     as few bits (black text on white: no palette to store), with one fully
//     transparent grey named in tRNS when no opaque pixel has that grey;
//   - more colours: 8-bit truecolour (RGB), or with alpha grey + alpha or RGBA.
// Rows of 1 to 8 bits a pixel go unfiltered through zlib at a middle level,
// truecolour rows with the filter chosen row by row: within a tenth of what
// optipng -o7 makes of the same picture, at a small part of its cost.
// The picture must be valid; fails only when memory runs out (ENOMEM).

#include "export/SaveError.h"
#include "render/picture/OutputPicture.h"

#include <cstdint>
#include <vector>

namespace kanapix {

Saved<std::vector<uint8_t>> EncodePng(const CRgbaPicture& picture);

} // namespace kanapix
