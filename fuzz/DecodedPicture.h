#pragma once

// DecodedPicture: a written PNG or BMP file read back by something other
// than the code that wrote it (libpng's reading side, and a BMP reader of
// the fuzz targets' own), so that the targets can hold every file they see
// against the picture it should show.
//
//     const std::optional<DecodedPicture> shown = DecodePng(bytes);
//     if (!shown || !SamePixels(expected, *shown)) __builtin_trap();

#include "render/picture/OutputPicture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace kanapix {

// The largest side a decoder believes: far more than kanapix writes (398 x 8
// + 2 x 64), few enough that a broken header cannot ask for gigabytes.
constexpr int kMaxDecodedSide = 4096;

// A file's pixels, row by row from the top.
class DecodedPicture {
public:
    // Pixels left for the decoder to set, every one of them: a vector would
    // clear them through a loop that the instrumented code's copy of it traces.
    DecodedPicture(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(new Argb[static_cast<size_t>(width) * static_cast<size_t>(height)])
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Argb* Row(int y) { return m_pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(m_width); }
    const Argb* Row(int y) const { return m_pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(m_width); }

private:
    int m_width;
    int m_height;
    std::unique_ptr<Argb[]> m_pixels;
};

// Every pixel of a whole PNG file; nothing when libpng refuses it or warns
// about it, when it is interlaced, or when bytes follow its IEND.
std::optional<DecodedPicture> DecodePng(std::span<const uint8_t> file);

// Every pixel of a BMP file of the form BmpWriter writes (14 + 40 bytes of
// headers, 24 bits a pixel, no compression, rows bottom-up and padded with
// zeros to 4 bytes, sizes in the headers that match the file's), opaque;
// nothing for anything else, a missing or extra byte included.
std::optional<DecodedPicture> DecodeBmp(std::span<const uint8_t> file);

// Whether shown has expected's size and each of its pixels, as RGBA; a fully
// transparent pixel equals any other, whatever its colour.
bool SamePixels(const CRgbaPicture& expected, const DecodedPicture& shown);

} // namespace kanapix
