#pragma once

// The writers' files for tests that compare bytes: a picture as it is
// (opaque, 1 x, no margin) or prepared; empty when the writer refuses it.

#include "export/BmpWriter.h"
#include "export/PngWriter.h"
#include "render/picture/OutputPicture.h"
#include "render/canvas/Picture.h"

#include <cstdint>
#include <vector>

namespace kanapix::test {

inline std::vector<uint8_t> PngBytes(const CRgbaPicture& picture)
{
    Saved<std::vector<uint8_t>> file = EncodePng(picture);
    return file ? std::move(*file) : std::vector<uint8_t> {};
}

inline std::vector<uint8_t> PngBytes(const CPicture& picture)
{
    return PngBytes(PrepareOutput(picture, {}));
}

inline std::vector<uint8_t> BmpBytes(const CRgbaPicture& picture)
{
    Saved<std::vector<uint8_t>> file = EncodeBmp(picture);
    return file ? std::move(*file) : std::vector<uint8_t> {};
}

inline std::vector<uint8_t> BmpBytes(const CPicture& picture)
{
    return BmpBytes(PrepareOutput(picture, {}));
}

} // namespace kanapix::test
