#include "export/PngWriter.h"


#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>

namespace kanapix {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

constexpr size_t kMaxPaletteSize = 256;

// The rows as they go into the file before filtering.
struct Raster {
    int colorType { PNG_COLOR_TYPE_RGB };
    int bitDepth { 8 };
    std::vector<png_color> palette;
    // The palette's alphas, for its first entries (the rest are opaque).
    std::vector<png_byte> paletteAlpha;
    // The one grey level that stands for transparency, at the bit depth.
    std::optional<png_uint_16> transparentGrey;
    size_t rowBytes { 0 };
    std::vector<uint8_t> bytes;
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

// Packs one byte per pixel into depth bits per pixel, leftmost pixel in the highest bits.
void Pack(std::vector<uint8_t> values, int width, int height, int depth, Raster& raster)
{
    raster.bitDepth = depth;
    raster.rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(depth) + 7) / 8;
    if (depth == 8) {
        raster.bytes = std::move(values);
        return;
    }
    raster.bytes.resize(raster.rowBytes * static_cast<size_t>(height));
    const uint8_t* in = values.data();
    uint8_t* out = raster.bytes.data();
    for (int y = 0; y < height; ++y) {
        unsigned bits = 0;
        int used = 0;
        for (int x = 0; x < width; ++x) {
            bits = bits << depth | *in++;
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
}

// The picture as colour numbers, one byte a pixel, with the colours; false
// when it has more than 256 colours.
bool NumberColors(const CRgbaPicture& picture, std::vector<uint8_t>& numbers, std::vector<Argb>& colors)
{
    ColorTable table;
    numbers.resize(static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height()));
    uint8_t* out = numbers.data();
    Argb lastArgb = picture.Pixel(0, 0);
    int lastNumber = table.IndexOf(lastArgb);
    std::vector<Argb> row(static_cast<size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, row.data());
        for (const Argb argb : row) {
            if (argb != lastArgb) {
                lastNumber = table.IndexOf(argb);
                if (lastNumber < 0)
                    return false;
                lastArgb = argb;
            }
            *out++ = static_cast<uint8_t>(lastNumber);
        }
    }
    colors = table.Colors();
    return true;
}

Raster MakeIndexed(std::vector<uint8_t> numbers, std::vector<Argb> colors, int width, int height)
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
        colors = std::move(sorted);
        for (size_t i = 0; i < colors.size() && !IsOpaque(colors[i]); ++i)
            raster.paletteAlpha.push_back(AlphaOfArgb(colors[i]));
    }
    for (const Argb argb : colors)
        raster.palette.push_back({ static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8), static_cast<png_byte>(argb) });
    Pack(std::move(numbers), width, height, BitDepthFor(colors.size()), raster);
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

Raster MakeGrey(std::vector<uint8_t> numbers, const std::vector<Argb>& colors, int depth, int width, int height)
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
    Pack(std::move(numbers), width, height, depth, raster);
    return raster;
}

// Eight bits a channel: RGB, or with an alpha grey + alpha or RGBA.
Raster MakeTruecolor(const CRgbaPicture& picture)
{
    const int width = picture.Width();
    const int height = picture.Height();
    bool opaque = true;
    bool grey = true;
    std::vector<Argb> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        picture.ReadRow(y, row.data());
        for (const Argb argb : row) {
            opaque = opaque && IsOpaque(argb);
            grey = grey && IsGrey(argb);
        }
    }
    Raster raster;
    raster.colorType = opaque ? PNG_COLOR_TYPE_RGB : grey ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA;
    raster.bitDepth = 8;
    const size_t channels = opaque ? 3 : grey ? 2 : 4;
    raster.rowBytes = static_cast<size_t>(width) * channels;
    raster.bytes.resize(raster.rowBytes * static_cast<size_t>(height));
    uint8_t* out = raster.bytes.data();
    for (int y = 0; y < height; ++y) {
        picture.ReadRow(y, row.data());
        for (const Argb pixel : row) {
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
    return raster;
}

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
bool WritePng(const Raster& raster, int width, int height, const Settings& settings, const png_bytep* rows,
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
    png_write_image(png, const_cast<png_bytepp>(rows));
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
    std::vector<Argb> colors;
    if (NumberColors(picture, numbers, colors)) {
        // Grey levels need no palette; worth it unless they need more bits a pixel.
        const int greyDepth = GreyDepthFor(colors);
        if (greyDepth != 0 && greyDepth <= BitDepthFor(colors.size()))
            raster = MakeGrey(std::move(numbers), colors, greyDepth, width, height);
        else
            raster = MakeIndexed(std::move(numbers), std::move(colors), width, height);
    } else {
        raster = MakeTruecolor(picture);
    }

    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = raster.bytes.data() + raster.rowBytes * y;
    std::vector<uint8_t> best;
    for (const Settings& settings : SettingsFor(raster)) {
        std::vector<uint8_t> file;
        file.reserve(raster.bytes.size() / 4 + 256);
        if (!WritePng(raster, width, height, settings, rows.data(), file))
            return {};
        if (best.empty() || file.size() < best.size())
            best = std::move(file);
    }
    return best;
}

} // namespace kanapix
