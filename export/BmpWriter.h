#pragma once

// BmpWriter: a picture as a Windows bitmap file, in memory.
//
//     if (const Saved<std::vector<uint8_t>> file = EncodeBmp(PrepareOutput(picture, options)))
//         ... *file
//
// Writes the picture as a standard
// bitmap file: the 14-byte file header, a 40-byte BITMAPINFOHEADER, then
// 24 bits per pixel (blue, green, red), rows bottom-up, each padded to a
// multiple of 4 bytes; no compression, no colour table, 96 dots per inch.
// The picture must be valid; NotOpaque when it is not opaque: the format
// has no place for an alpha.

#include "export/SaveError.h"
#include "render/picture/OutputPicture.h"

#include <cstdint>
#include <vector>

namespace kanapix {

Saved<std::vector<uint8_t>> EncodeBmp(const CRgbaPicture& picture);

} // namespace kanapix
