#include "export/PngRaster.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace kanapix {

namespace {

constexpr size_t kMaxPaletteSize = 256;

// The distinct colours of a picture, alpha included, up to 256, numbered in
// the order they first appear. Open addressing over a table twice as large as it can get.
class CColorTable {
public:
    // The colour's number, or -1 once there would be more than 256.
    int IndexOf(Argb argb)
    {
        const uint64_t key = ArgbOf(argb) | kUsed;
        size_t slot = (ArgbOf(argb) * 0x9E3779B1u) >> (32 - kSlotBits);
        while (m_keys[slot] != 0) {
            if (m_keys[slot] == key)
                return m_values[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        if (m_colors.size() == kMaxPaletteSize)
            return -1;
        m_keys[slot] = key;
        m_values[slot] = static_cast<uint8_t>(m_colors.size());
        m_colors.push_back(argb);
        return m_values[slot];
    }
    const std::vector<Argb>& Colors() const { return m_colors; }

private:
    static constexpr uint64_t kUsed = uint64_t { 1 } << 32;
    static constexpr int kSlotBits = 9;
    static constexpr size_t kSlots = size_t { 1 } << kSlotBits;
    std::array<uint64_t, kSlots> m_keys {};
    std::array<uint8_t, kSlots> m_values {};
    std::vector<Argb> m_colors;
};

bool IsOpaque(Argb argb)
{
    return AlphaOf(argb) == 0xFF;
}

bool IsGrey(Argb argb)
{
    const Color color = ColorOf(argb);
    return RedOf(color) == BlueOf(color) && GreenOf(color) == BlueOf(color);
}

int BitDepthFor(size_t colorCount)
{
    return colorCount <= 2 ? 1 : colorCount <= 4 ? 2 : colorCount <= 16 ? 4 : 8;
}

// The unscaled picture as colour numbers, one byte a pixel, the margin's
// number and the colours; false when it has more than 256 colours. The rows
// of a block repeat one unscaled row and the margin is all background, so
// the colours first appear in the order of the unscaled pixels, after the
// background when there is a margin, as they do in the picture as shown.
bool NumberColors(const CRgbaPicture& picture, std::vector<uint8_t>& numbers, uint8_t& background, std::vector<Argb>& colors)
{
    CColorTable table;
    if (picture.Margin() > 0)
        background = static_cast<uint8_t>(table.IndexOf(picture.Background()));
    const int width = picture.UnscaledWidth();
    numbers.resize(static_cast<size_t>(width) * static_cast<size_t>(picture.UnscaledHeight()));
    uint8_t* out = numbers.data();
    Argb lastArgb = picture.UnscaledRow(0)[0];
    int lastNumber = table.IndexOf(lastArgb);
    for (int y = 0; y < picture.UnscaledHeight(); ++y) {
        const Argb* row = picture.UnscaledRow(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] != lastArgb) {
                lastNumber = table.IndexOf(row[x]);
                if (lastNumber < 0)
                    return false;
                lastArgb = row[x];
            }
            *out++ = static_cast<uint8_t>(lastNumber);
        }
    }
    colors = table.Colors();
    return true;
}

size_t RowBytesFor(int width, int depth)
{
    return (static_cast<size_t>(width) * static_cast<size_t>(depth) + 7) / 8;
}

PngRaster MakeIndexed(std::vector<uint8_t> numbers, uint8_t background, std::vector<Argb> colors, int width)
{
    PngRaster raster;
    raster.colorType = PngColorType::Palette;
    // Colours that let something through go first, so that the alphas
    // stored stop at the last of them.
    if (!std::all_of(colors.begin(), colors.end(), IsOpaque)) {
        std::vector<uint8_t> order(colors.size());
        std::iota(order.begin(), order.end(), uint8_t { 0 });
        std::stable_partition(order.begin(), order.end(), [&](uint8_t i) { return !IsOpaque(colors[i]); });
        std::array<uint8_t, kMaxPaletteSize> renumber {};
        std::vector<Argb> sorted;
        for (size_t i = 0; i < order.size(); ++i) {
            renumber[order[i]] = static_cast<uint8_t>(i);
            sorted.push_back(colors[order[i]]);
        }
        for (uint8_t& number : numbers)
            number = renumber[number];
        background = renumber[background];
        colors = std::move(sorted);
        for (size_t i = 0; i < colors.size() && !IsOpaque(colors[i]); ++i)
            raster.paletteAlpha.push_back(AlphaOf(colors[i]));
    }
    for (const Argb argb : colors)
        raster.palette.push_back({ RedOf(ColorOf(argb)), GreenOf(ColorOf(argb)), BlueOf(ColorOf(argb)) });
    raster.bitDepth = BitDepthFor(colors.size());
    raster.rowBytes = RowBytesFor(width, raster.bitDepth);
    raster.values = std::move(numbers);
    raster.background = background;
    return raster;
}

// The bits a pixel needs when every colour is a grey, as a greyscale image
// (which needs no palette); 0 when some colour is not a grey, or when the
// alphas are more than one fully transparent grey among opaque ones. tRNS
// makes every pixel of the transparent grey's level transparent, so an
// opaque pixel of that grey rules the form out too.
int GreyDepthFor(const std::vector<Argb>& colors)
{
    int depth = 1;
    int transparent = 0;
    const auto transparentGrey = std::find_if(colors.begin(), colors.end(), [](Argb argb) { return !IsOpaque(argb); });
    for (const Argb argb : colors) {
        if (!IsGrey(argb))
            return 0;
        if (!IsOpaque(argb) && (AlphaOf(argb) != 0 || ++transparent > 1))
            return 0;
        if (IsOpaque(argb) && transparentGrey != colors.end() && ColorOf(argb) == ColorOf(*transparentGrey))
            return 0;
        // The depth whose levels include this one: 0 and 255 at 1 bit, steps of 85 at 2, of 17 at 4.
        const uint8_t level = BlueOf(ColorOf(argb));
        while (depth < 8 && level % (255 / ((1 << depth) - 1)) != 0)
            depth *= 2;
    }
    return depth;
}

PngRaster MakeGrey(std::vector<uint8_t> numbers, uint8_t background, const std::vector<Argb>& colors, int depth, int width)
{
    PngRaster raster;
    raster.colorType = PngColorType::Grey;
    std::array<uint8_t, kMaxPaletteSize> levels {};
    for (size_t i = 0; i < colors.size(); ++i) {
        levels[i] = static_cast<uint8_t>(BlueOf(ColorOf(colors[i])) >> (8 - depth));
        if (!IsOpaque(colors[i]))
            raster.transparentGrey = levels[i];
    }
    for (uint8_t& value : numbers)
        value = levels[value];
    raster.bitDepth = depth;
    raster.rowBytes = RowBytesFor(width, depth);
    raster.values = std::move(numbers);
    raster.background = levels[background];
    return raster;
}

// Eight bits a channel: RGB, or with an alpha grey + alpha or RGBA.
PngRaster MakeTruecolor(const CRgbaPicture& picture)
{
    bool opaque = true;
    bool grey = true;
    const auto look = [&](Argb pixel) {
        opaque = opaque && IsOpaque(pixel);
        grey = grey && IsGrey(pixel);
    };
    if (picture.Margin() > 0)
        look(picture.Background());
    for (int y = 0; y < picture.UnscaledHeight(); ++y) {
        const Argb* row = picture.UnscaledRow(y);
        for (int x = 0; x < picture.UnscaledWidth(); ++x)
            look(row[x]);
    }
    PngRaster raster;
    raster.colorType = opaque ? PngColorType::Rgb : grey ? PngColorType::GreyAlpha : PngColorType::RgbAlpha;
    raster.bitDepth = 8;
    raster.rowBytes = static_cast<size_t>(picture.Width()) * (opaque ? 3 : grey ? 2 : 4);
    return raster;
}

// One byte a pixel into depth bits a pixel, leftmost pixel in the highest bits.
void Pack(const uint8_t* in, int width, int depth, uint8_t* out)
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

} // namespace

PngRaster PlanPngRaster(const CRgbaPicture& picture)
{
    std::vector<uint8_t> numbers;
    uint8_t background = 0;
    std::vector<Argb> colors;
    if (!NumberColors(picture, numbers, background, colors))
        return MakeTruecolor(picture);
    // Grey levels need no palette; worth it unless they need more bits a pixel.
    const int greyDepth = GreyDepthFor(colors);
    if (greyDepth != 0 && greyDepth <= BitDepthFor(colors.size()))
        return MakeGrey(std::move(numbers), background, colors, greyDepth, picture.Width());
    return MakeIndexed(std::move(numbers), background, std::move(colors), picture.Width());
}

// Measured on full three-line pictures against optipng -o7. Rows of 1 to 8
// bits compress best unfiltered. zlib's level 5 makes files within 9 % of
// optipng's (within 2 % for glyphs alone) in a tenth of the time of level 7,
// whose longer match chains gain 2 %, and a hundredth of level 9. Their at
// most 29 kilobytes need no more than memory level 6 (a quarter of the
// default's hash table, the same files). Truecolour rows get the filter
// chosen row by row, with or without an alpha.
PngCompression PngCompressionFor(const PngRaster& raster)
{
    if (raster.bitDepth == 8 && raster.colorType != PngColorType::Palette && raster.colorType != PngColorType::Grey)
        return { .adaptiveFilters = true, .level = 7, .strategy = kZlibFiltered, .memLevel = 8 };
    return { .adaptiveFilters = false, .level = 5, .strategy = kZlibFiltered, .memLevel = 6 };
}

CPngRowMaker::CPngRowMaker(const CRgbaPicture& picture, const PngRaster& raster)
    : m_picture(picture)
    , m_raster(raster)
    , m_row(raster.rowBytes)
    , m_wide(static_cast<size_t>(picture.Width()))
{
}

const uint8_t* CPngRowMaker::Row(int y)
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

void CPngRowMaker::MakeValues(int source)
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

void CPngRowMaker::MakeChannels(int y)
{
    m_picture.ReadRow(y, m_wide.data());
    const size_t channels = m_raster.rowBytes / m_wide.size();
    uint8_t* out = m_row.data();
    for (const Argb pixel : m_wide) {
        const Color color = ColorOf(pixel);
        if (channels == 2) {
            *out++ = BlueOf(color);
        } else {
            *out++ = RedOf(color);
            *out++ = GreenOf(color);
            *out++ = BlueOf(color);
        }
        if (channels != 3)
            *out++ = AlphaOf(pixel);
    }
}

} // namespace kanapix
