#pragma once

// How PngWriter puts a picture into a PNG file (PngWriter.h says what it
// chooses): the raster, its rows one at a time, and the compression. The
// chunks and the deflate stream are the writer's: libpng and zlib on the
// desktop, the web build's own chunks around the browser's deflate there.

#include "render/OutputPicture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kanapix {

// PNG's colour types.
enum PngColorType : int {
    kPngGrey = 0,
    kPngRgb = 2,
    kPngPalette = 3,
    kPngGreyAlpha = 4,
    kPngRgba = 6,
};

// zlib's Z_FILTERED, which suits rows of few distinct bytes.
inline constexpr int kZlibFiltered = 1;

struct PngColor {
    uint8_t red, green, blue;
};

// What the rows are made of as they go into the file before filtering.
struct PngRaster {
    int colorType { kPngRgb };
    int bitDepth { 8 };
    std::vector<PngColor> palette;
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

struct PngSettings {
    bool adaptiveFilters { false }; // each row filtered as suits it best, else none
    int level { 9 };
    int strategy { kZlibFiltered };
    int memLevel { 8 };
};

// The raster for a valid picture.
PngRaster ChoosePngRaster(const CRgbaPicture& picture);

// The compressions to try, the smallest file kept.
std::vector<PngSettings> PngSettingsFor(const PngRaster& raster);

// Makes the rows of the picture as shown, one at a time, each row of a
// block once for all of them: no buffer of the whole picture is needed.
class CPngRows {
public:
    CPngRows(const CRgbaPicture& picture, const PngRaster& raster)
        : m_picture(picture)
        , m_raster(raster)
        , m_row(raster.rowBytes)
        , m_wide(static_cast<size_t>(picture.Width()))
    {
    }

    // Row y as it goes into the file, until the next call. Allocates
    // nothing: it runs while a PNG library holds its state, which nothing may throw past.
    const uint8_t* Row(int y)
    {
        const int inY = y - m_picture.Margin();
        const int source = inY < 0 || inY >= m_picture.UnscaledHeight() * m_picture.Scale() ? kMargin : inY / m_picture.Scale();
        if (source != m_made) {
            if (m_raster.values.empty())
                MakeChannels(y);
            else
                MakeValues(source);
            m_made = source;
        }
        return m_row.data();
    }

private:
    static constexpr int kMargin = -1;

    void MakeValues(int source)
    {
        // At 8 bits the row is the values; narrower, they are packed into it.
        uint8_t* const wide = m_raster.bitDepth == 8 ? m_row.data() : reinterpret_cast<uint8_t*>(m_wide.data());
        const int width = m_picture.Width();
        if (source == kMargin) {
            std::fill_n(wide, width, m_raster.background);
        } else {
            const uint8_t* values = m_raster.values.data() + static_cast<size_t>(source) * static_cast<size_t>(m_picture.UnscaledWidth());
            GrowRow(values, m_picture.UnscaledWidth(), m_picture.Scale(), m_picture.Margin(), m_raster.background, wide);
        }
        if (m_raster.bitDepth != 8)
            Pack(wide, width, m_raster.bitDepth, m_row.data());
    }

    // One byte a pixel into depth bits a pixel, leftmost pixel in the highest bits.
    static void Pack(const uint8_t* in, int width, int depth, uint8_t* out)
    {
        unsigned bits = 0;
        int used = 0;
        for (int x = 0; x < width; ++x) {
            bits = bits << depth | in[x];
            used += depth;
            if (used == 8) {
                *out++ = static_cast<uint8_t>(bits);
                bits = 0;
                used = 0;
            }
        }
        if (used != 0)
            *out++ = static_cast<uint8_t>(bits << (8 - used));
    }

    void MakeChannels(int y)
    {
        m_picture.ReadRow(y, m_wide.data());
        const size_t channels = m_raster.rowBytes / m_wide.size();
        uint8_t* out = m_row.data();
        for (const Argb pixel : m_wide) {
            if (channels == 2) {
                *out++ = BlueOfRgb(pixel);
            } else {
                *out++ = RedOfRgb(pixel);
                *out++ = GreenOfRgb(pixel);
                *out++ = BlueOfRgb(pixel);
            }
            if (channels != 3)
                *out++ = AlphaOfArgb(pixel);
        }
    }

    const CRgbaPicture& m_picture;
    const PngRaster& m_raster;
    std::vector<uint8_t> m_row;
    // The row as shown: its pixels, or its values a byte each.
    std::vector<Argb> m_wide;
    int m_made { kMargin - 1 };
};

} // namespace kanapix
