#include "export/PngWriter.h"


#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <new>
#include <numeric>
#include <optional>

namespace kanapix {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

constexpr size_t kMaxPaletteSize = 256;

// What the rows are made of as they go into the file before filtering.
struct Raster {
    int colorType { PNG_COLOR_TYPE_RGB };
    int bitDepth { 8 };
    std::vector<png_color> palette;
    // The palette's alphas, for its first entries (the rest are opaque).
    std::vector<png_byte> paletteAlpha;
    // The one grey level that stands for transparency, at the bit depth.
    std::optional<png_uint_16> transparentGrey;
    size_t rowBytes { 0 };
    // Palette and grey: each unscaled pixel's palette entry or grey level,
    // and the margin's; empty for truecolour, which reads the picture's rows.
    std::vector<uint8_t> values;
    uint8_t background { 0 };
};

struct Settings {
    int filters { PNG_FILTER_NONE };
    int level { Z_BEST_COMPRESSION };
    int strategy { Z_FILTERED };
    int memLevel { 8 };
};

// The distinct colours of a picture, alpha included, up to 256, numbered in
// the order they first appear. Open addressing over a table twice as large as it can get.
class ColorTable {
public:
    // The colour's number, or -1 once there would be more than 256.
    int IndexOf(Argb argb)
    {
        const uint64_t key = argb | kUsed;
        size_t slot = (argb * 0x9E3779B1u) >> (32 - kSlotBits);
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
    return AlphaOfArgb(argb) == 0xFF;
}

bool IsGrey(Argb argb)
{
    const auto level = static_cast<uint8_t>(argb);
    return (argb & 0xFFFFFF) == level * 0x010101u;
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
    ColorTable table;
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

Raster MakeIndexed(std::vector<uint8_t> numbers, uint8_t background, std::vector<Argb> colors, int width)
{
    Raster raster;
    raster.colorType = PNG_COLOR_TYPE_PALETTE;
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
            raster.paletteAlpha.push_back(AlphaOfArgb(colors[i]));
    }
    for (const Argb argb : colors)
        raster.palette.push_back({ static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8), static_cast<png_byte>(argb) });
    raster.bitDepth = BitDepthFor(colors.size());
    raster.rowBytes = RowBytesFor(width, raster.bitDepth);
    raster.values = std::move(numbers);
    raster.background = background;
    return raster;
}

// The bits a pixel needs when every colour is a grey, as a greyscale image
// (which needs no palette); 0 when some colour is not a grey, or when the
// alphas are more than one fully transparent grey among opaque ones.
int GreyDepthFor(const std::vector<Argb>& colors)
{
    int depth = 1;
    int transparent = 0;
    for (const Argb argb : colors) {
        if (!IsGrey(argb))
            return 0;
        if (!IsOpaque(argb) && (AlphaOfArgb(argb) != 0 || ++transparent > 1))
            return 0;
        // The depth whose levels include this one: 0 and 255 at 1 bit, steps of 85 at 2, of 17 at 4.
        const auto level = static_cast<uint8_t>(argb);
        while (depth < 8 && level % (255 / ((1 << depth) - 1)) != 0)
            depth *= 2;
    }
    return depth;
}

Raster MakeGrey(std::vector<uint8_t> numbers, uint8_t background, const std::vector<Argb>& colors, int depth, int width)
{
    Raster raster;
    raster.colorType = PNG_COLOR_TYPE_GRAY;
    std::array<uint8_t, kMaxPaletteSize> levels {};
    for (size_t i = 0; i < colors.size(); ++i) {
        levels[i] = static_cast<uint8_t>(static_cast<uint8_t>(colors[i]) >> (8 - depth));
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
Raster MakeTruecolor(const CRgbaPicture& picture)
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
    Raster raster;
    raster.colorType = opaque ? PNG_COLOR_TYPE_RGB : grey ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA;
    raster.bitDepth = 8;
    raster.rowBytes = static_cast<size_t>(picture.Width()) * (opaque ? 3 : grey ? 2 : 4);
    return raster;
}

// Makes the rows of the picture as shown, one at a time, each row of a
// block once for all of them: no buffer of the whole picture is needed.
class RowMaker {
public:
    RowMaker(const CRgbaPicture& picture, const Raster& raster)
        : m_picture(picture)
        , m_raster(raster)
        , m_row(raster.rowBytes)
        , m_wide(static_cast<size_t>(picture.Width()))
    {
    }

    // Row y as it goes into the file, until the next call. Allocates
    // nothing: it runs while libpng holds its state, which nothing may throw past.
    png_const_bytep Row(int y)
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
    const Raster& m_raster;
    std::vector<uint8_t> m_row;
    // The row as shown: its pixels, or its values a byte each.
    std::vector<Argb> m_wide;
    int m_made { kMargin - 1 };
};

// Keeps the large blocks that libpng and zlib free, for the next picture of
// the same thread. zlib's state takes a few hundred kilobytes; handed back,
// the C library returns their pages to the system, and the next picture
// would fault every one of them in again, which costs more than compressing.
class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache()
    {
        for (Block& block : m_blocks)
            std::free(block.data);
    }

    void* Take(size_t size)
    {
        if (size < kSmallest)
            return std::malloc(size);
        for (Block& block : m_blocks) {
            if (block.data && !block.inUse && block.size == size) {
                block.inUse = true;
                return block.data;
            }
        }
        void* data = std::malloc(size);
        for (Block& block : m_blocks) {
            if (!block.data) {
                block = { data, size, true };
                break;
            }
        }
        return data;
    }

    void Give(void* data)
    {
        for (Block& block : m_blocks) {
            if (block.data == data && data) {
                block.inUse = false;
                return;
            }
        }
        std::free(data);
    }

    static BlockCache& ForThisThread()
    {
        static thread_local BlockCache cache;
        return cache;
    }

private:
    static constexpr size_t kSmallest = 4096;
    struct Block {
        void* data { nullptr };
        size_t size { 0 };
        bool inUse { false };
    };
    std::array<Block, 16> m_blocks {};
};

png_voidp TakeBlock(png_structp, png_alloc_size_t size)
{
    return BlockCache::ForThisThread().Take(size);
}

void GiveBlock(png_structp, png_voidp data)
{
    BlockCache::ForThisThread().Give(data);
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp)
{
}

void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    // Leaves by longjmp only once the exception is over.
    if (!appended)
        png_error(png, "out of memory");
}

void FlushNothing(png_structp)
{
}

// Nothing in here may need a destructor: libpng leaves by longjmp on error.
bool WritePng(const Raster& raster, int width, int height, const Settings& settings, RowMaker& rows,
    std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning, nullptr,
        TakeBlock, GiveBlock);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), raster.bitDepth,
        raster.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!raster.palette.empty())
        png_set_PLTE(png, info, raster.palette.data(), static_cast<int>(raster.palette.size()));
    if (!raster.paletteAlpha.empty())
        png_set_tRNS(png, info, raster.paletteAlpha.data(), static_cast<int>(raster.paletteAlpha.size()), nullptr);
    if (raster.transparentGrey) {
        png_color_16 key {};
        key.gray = *raster.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_compression_level(png, settings.level);
    png_set_compression_mem_level(png, settings.memLevel);
    png_set_compression_strategy(png, settings.strategy);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.Row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The settings, measured on full three-line pictures against optipng -o7.
// Rows of 1 to 8 bits compress best unfiltered. zlib's level 5 makes files
// within 9 % of optipng's (within 2 % for glyphs alone) in a tenth of the
// time of level 7, whose longer match chains gain 2 %, and a hundredth of
// level 9. Their at most 29 kilobytes need no more than memory level 6
// (a quarter of the default's hash table, the same files). Truecolour rows
// get the filter chosen row by row, with or without an alpha.
std::vector<Settings> SettingsFor(const Raster& raster)
{
    if (raster.bitDepth == 8 && raster.colorType != PNG_COLOR_TYPE_PALETTE && raster.colorType != PNG_COLOR_TYPE_GRAY)
        return { { PNG_ALL_FILTERS, 7, Z_FILTERED, 8 } };
    return { { PNG_FILTER_NONE, 5, Z_FILTERED, 6 } };
}

} // namespace

std::vector<uint8_t> EncodePng(const CPicture& picture)
{
    return EncodePng(PrepareOutput(picture, {}));
}

std::vector<uint8_t> EncodePng(const CRgbaPicture& picture)
{
    if (!picture.IsValid())
        return {};
    const int width = picture.Width();
    const int height = picture.Height();
    Raster raster;
    std::vector<uint8_t> numbers;
    uint8_t background = 0;
    std::vector<Argb> colors;
    if (NumberColors(picture, numbers, background, colors)) {
        // Grey levels need no palette; worth it unless they need more bits a pixel.
        const int greyDepth = GreyDepthFor(colors);
        if (greyDepth != 0 && greyDepth <= BitDepthFor(colors.size()))
            raster = MakeGrey(std::move(numbers), background, colors, greyDepth, width);
        else
            raster = MakeIndexed(std::move(numbers), background, std::move(colors), width);
    } else {
        raster = MakeTruecolor(picture);
    }

    RowMaker rows(picture, raster);
    std::vector<uint8_t> best;
    for (const Settings& settings : SettingsFor(raster)) {
        std::vector<uint8_t> file;
        file.reserve(raster.rowBytes * static_cast<size_t>(height) / 4 + 256);
        if (!WritePng(raster, width, height, settings, rows, file))
            return {};
        if (best.empty() || file.size() < best.size())
            best = std::move(file);
    }
    return best;
}

} // namespace kanapix
