/*
 * Encodes a picture as a PNG in memory, once for each compression setting proposed for its raster,
 * and returns the smallest result. EncodePng makes the raster and its rows, and WritePng drives
 * libpng, which hands its output to AppendToVector a piece at a time. Errors inside libpng leave
 * by longjmp to WritePng, which releases the state and returns false; EncodePng then returns an
 * empty vector. The memory of libpng and zlib comes from a cache that belongs to the thread, so
 * one pass reuses the blocks of the pass before.
 */
#include "export/PngWriter.h"

#include "export/PngRaster.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <new>

namespace kanapix {

namespace {

// PngRaster.h states this number without including zlib.h, so the build stops here if the two ever
// differ.
static_assert(kZlibFiltered == Z_FILTERED);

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
        // Small blocks never enter the table and so take none of its slots; Give finds no entry
        // for them and frees them.
        if (size < kSmallest)
            return std::malloc(size);
        for (Block& block : m_blocks) {
            // Only an exact size matches, which is enough because equal settings make zlib ask for
            // equal sizes again.
            if (block.data && !block.inUse && block.size == size) {
                block.inUse = true;
                return block.data;
            }
        }
        void* data = std::malloc(size);
        // With every slot taken the block is simply not remembered, and Give frees it like a small
        // one. A failed malloc leaves its slot free, since a slot counts as empty while its data
        // is null.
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
            // Empty slots hold null, so without the second test a null pointer would match one of
            // them.
            if (block.data == data && data) {
                block.inUse = false;
                return;
            }
        }
        std::free(data);
    }

    static BlockCache& ForThisThread()
    {
        // Being per thread, the cache needs no lock, but a block must be given back on the thread
        // that took it. WritePng creates and destroys its libpng state within one call, which
        // ensures that.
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
    // No exception may pass through libpng's C frames, so running out of memory becomes a libpng
    // error instead.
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
bool WritePng(const PngRaster& raster, int width, int height, const PngSettings& settings, CPngRows& rows,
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
    // Every later libpng error lands here. Both pointers are set before setjmp and not changed
    // until the state is destroyed, so their values are still defined after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), raster.bitDepth,
        raster.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!raster.palette.empty()) {
        // The palette is passed by a cast, not copied entry by entry, so both entry types must
        // have the same size.
        static_assert(sizeof(png_color) == sizeof(PngColor));
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(raster.palette.data()), static_cast<int>(raster.palette.size()));
    }
    if (!raster.paletteAlpha.empty())
        png_set_tRNS(png, info, raster.paletteAlpha.data(), static_cast<int>(raster.paletteAlpha.size()), nullptr);
    if (raster.transparentGrey) {
        png_color_16 key {};
        key.gray = *raster.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.adaptiveFilters ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    // These have to be set before the first row, when libpng starts zlib with them.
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
    const PngRaster raster = ChoosePngRaster(picture);
    CPngRows rows(picture, raster);
    std::vector<uint8_t> best;
    for (const PngSettings& settings : PngSettingsFor(raster)) {
        std::vector<uint8_t> file;
        // A guess at a quarter of the raw size: 400 rows of 1000 bytes reserve 100256 bytes. A
        // larger file just makes the vector grow.
        file.reserve(raster.rowBytes * static_cast<size_t>(height) / 4 + 256);
        // One failed pass gives up the whole call, even when an earlier pass has already produced
        // a file.
        if (!WritePng(raster, width, height, settings, rows, file))
            return {};
        // On equal sizes the earlier setting's file stays.
        if (best.empty() || file.size() < best.size())
            best = std::move(file);
    }
    return best;
}

} // namespace kanapix
