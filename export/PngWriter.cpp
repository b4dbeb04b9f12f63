#include "export/PngWriter.h"

#include "export/BlockCache.h"
#include "export/PngRaster.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <cassert>
#include <cerrno>
#include <csetjmp>
#include <new>

namespace kanapix {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
static_assert(static_cast<int>(PngColorType::Grey) == PNG_COLOR_TYPE_GRAY && static_cast<int>(PngColorType::Rgb) == PNG_COLOR_TYPE_RGB
    && static_cast<int>(PngColorType::Palette) == PNG_COLOR_TYPE_PALETTE
    && static_cast<int>(PngColorType::GreyAlpha) == PNG_COLOR_TYPE_GRAY_ALPHA
    && static_cast<int>(PngColorType::RgbAlpha) == PNG_COLOR_TYPE_RGB_ALPHA);
static_assert(sizeof(PngPaletteEntry) == sizeof(png_color));

static_assert(kZlibFiltered == Z_FILTERED);

png_voidp TakeBlock(png_structp, png_alloc_size_t size)
{
    return CBlockCache::ForThisThread().Take(size);
}

void GiveBlock(png_structp, png_voidp data)
{
    CBlockCache::ForThisThread().Give(data);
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
bool WritePng(const PngRaster& raster, int width, int height, const PngCompression& settings, CPngRowMaker& rows,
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
        static_cast<int>(raster.colorType), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!raster.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(raster.palette.data()), static_cast<int>(raster.palette.size()));
    if (!raster.paletteAlpha.empty())
        png_set_tRNS(png, info, raster.paletteAlpha.data(), static_cast<int>(raster.paletteAlpha.size()), nullptr);
    if (raster.transparentGrey) {
        png_color_16 key {};
        key.gray = *raster.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.adaptiveFilters ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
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

Saved<std::vector<uint8_t>> EncodePng(const CRgbaPicture& picture)
{
    assert(picture.IsValid());
    const PngRaster raster = PlanPngRaster(picture);
    CPngRowMaker rows(picture, raster);
    std::vector<uint8_t> file;
    file.reserve(raster.rowBytes * static_cast<size_t>(picture.Height()) / 4 + 256);
    // libpng fails only for want of memory: everything it is given is checked here.
    if (!WritePng(raster, picture.Width(), picture.Height(), PngCompressionFor(raster), rows, file))
        return SaveError::FromErrno(ENOMEM);
    return file;
}

} // namespace kanapix
