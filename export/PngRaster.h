#pragma once

// PngRaster: what a picture's PNG rows are made of before compression: the
// colour type and bit depth that hold it in the fewest bits (PngWriter.h
// says how they are chosen), the palette or the transparent grey, and the
// rows themselves, made one at a time. No libpng: the numbers are the PNG
// format's own, so that any deflate can take the rows.
//
//     const PngRaster raster = PlanPngRaster(picture);
//     CPngRowMaker rows(picture, raster);
//     for (int y = 0; y < picture.Height(); ++y)
//         compress(rows.Row(y), raster.rowBytes);

#include "render/picture/OutputPicture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kanapix {

// The PNG format's colour types, by their numbers in the file.
enum class PngColorType : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, RgbAlpha = 6 };

struct PngPaletteEntry {
    uint8_t red, green, blue;
};

struct PngRaster {
    PngColorType colorType { PngColorType::Rgb };
    int bitDepth { 8 };
    std::vector<PngPaletteEntry> palette;
    // The palette's alphas, for its first entries (the rest are opaque).
    std::vector<uint8_t> paletteAlpha;
    // The one grey level that stands for transparency, at the bit depth.
    std::optional<uint16_t> transparentGrey;
    size_t rowBytes { 0 };
    // Palette and grey: each unscaled pixel's palette entry or grey level,
    // and the margin's; empty for truecolour, which reads the picture's rows.
    std::vector<uint8_t> values;
    uint8_t background { 0 };
};

// The smallest raster that holds the picture (a valid one) without losing a pixel.
PngRaster PlanPngRaster(const CRgbaPicture& picture);

// zlib's Z_FILTERED, for rows of few distinct bytes.
inline constexpr int kZlibFiltered = 1;

// How the rows are filtered and deflated, in zlib's terms.
struct PngCompression {
    bool adaptiveFilters { false }; // each row filtered as suits it best, else none
    int level { 5 };
    int strategy { kZlibFiltered };
    int memLevel { 8 };
};

PngCompression PngCompressionFor(const PngRaster& raster);

// Makes the rows of the picture as shown, one at a time, each row of a
// block once for all of them: no buffer of the whole picture is needed.
class CPngRowMaker {
public:
    // Both must outlive the row maker.
    CPngRowMaker(const CRgbaPicture& picture, const PngRaster& raster);

    // Row y as it goes into the file (raster.rowBytes bytes), until the next
    // call. Allocates nothing: it runs while libpng holds its state, which
    // nothing may throw past.
    const uint8_t* Row(int y);

private:
    static constexpr int kMargin = -1;

    void MakeValues(int source);
    void MakeChannels(int y);

    const CRgbaPicture& m_picture;
    const PngRaster& m_raster;
    std::vector<uint8_t> m_row;
    // The row as shown: its pixels, or its values a byte each.
    std::vector<Argb> m_wide;
    int m_made { kMargin - 1 };
};

} // namespace kanapix
