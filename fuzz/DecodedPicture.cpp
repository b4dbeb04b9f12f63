/*
 * Reads PNG and BMP files back into Argb pixels and compares them with the picture they should
 * show. The decoders are strict: a libpng warning, bytes after the end or nonzero BMP padding make
 * them return nothing. DecodePng goes through CPngReader, whose two steps must run in order,
 * header first, because the header's size decides the rows that the second step fills. SamePixels
 * then rebuilds scale and margin by its own arithmetic.
 */
#include "fuzz/DecodedPicture.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace kanapix {

namespace {

// Serves libpng as both its error pointer and its read pointer, so it must outlive the reader. The
// position at never passes the end of file.
struct PngSource {
    std::span<const uint8_t> file;
    size_t at { 0 };
    bool warned { false };
};

// Jumps to the setjmp of whichever CPngReader method is running.
[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// A warning is a file some other reader may refuse: as bad as an error here.
void OnPngWarning(png_structp png, png_const_charp)
{
    static_cast<PngSource*>(png_get_error_ptr(png))->warned = true;
}

void ReadFromSpan(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding length to at, a sum that could wrap around.
    if (length > source->file.size() - source->at)
        png_error(png, "the file ends early");
    std::memcpy(data, source->file.data() + source->at, length);
    source->at += length;
}

// libpng's read state, released however reading ends.
class CPngReader {
public:
    explicit CPngReader(PngSource& source)
    {
        // Each step needs the one before, so a non-null m_endInfo means that all three exist;
        // ReadHeader tests only that.
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
        m_info = m_png ? png_create_info_struct(m_png) : nullptr;
        m_endInfo = m_info ? png_create_info_struct(m_png) : nullptr;
        if (m_endInfo)
            png_set_read_fn(m_png, &source, ReadFromSpan);
    }
    ~CPngReader() { png_destroy_read_struct(&m_png, &m_info, &m_endInfo); }
    CPngReader(const CPngReader&) = delete;
    CPngReader& operator=(const CPngReader&) = delete;

    // The header, with every form set to come out as Argb words: blue, green,
    // red and alpha from the lowest address up.
    bool ReadHeader(png_uint_32& width, png_uint_32& height)
    {
        if (!m_endInfo || setjmp(png_jmpbuf(m_png)))
            return false;
        // A larger picture becomes a libpng error while the header is read, before any pixel
        // memory is allocated.
        png_set_user_limits(m_png, kMaxDecodedSide, kMaxDecodedSide);
        png_read_info(m_png, m_info);
        width = png_get_image_width(m_png, m_info);
        height = png_get_image_height(m_png, m_info);
        if (png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE)
            return false;
        // Palettes, low bit depths and tRNS are expanded, 16-bit samples cut to 8 and greys spread
        // to three channels. The opaque alpha is added only where the file brings none of its own.
        png_set_expand(m_png);
        png_set_strip_16(m_png);
        png_set_gray_to_rgb(m_png);
        png_set_bgr(m_png);
        png_set_add_alpha(m_png, 0xFF, PNG_FILLER_AFTER);
        // Makes the row size below count the transformations, so it has to follow all of them.
        png_read_update_info(m_png, m_info);
        // The caller's rows have four bytes a pixel, 40 for a width of 10; any other size would
        // not fit them.
        return png_get_rowbytes(m_png, m_info) == size_t { width } * 4;
    }

    // The rows, then whatever follows them up to IEND.
    bool ReadRows(png_bytepp rows)
    {
        // Set anew because the jump target made in ReadHeader died when that method returned.
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_image(m_png, rows);
        png_read_end(m_png, m_endInfo);
        return true;
    }

private:
    png_structp m_png { nullptr };
    png_infop m_info { nullptr };
    png_infop m_endInfo { nullptr };
};

// Reads a little-endian number of up to four bytes, highest byte first: 2C 01 gives 1, then 1 << 8
// | 0x2C = 300. It checks no bounds; DecodeBmp makes sure of the whole header beforehand.
uint32_t Get(std::span<const uint8_t> bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

} // namespace

std::optional<DecodedPicture> DecodePng(std::span<const uint8_t> file)
{
    static_assert(std::endian::native == std::endian::little, "Argb words are read as bytes");
    PngSource source { file };
    CPngReader reader(source);
    png_uint_32 width = 0, height = 0;
    if (!reader.ReadHeader(width, height) || width == 0 || height == 0)
        return std::nullopt;
    DecodedPicture picture(static_cast<int>(width), static_cast<int>(height));
    // Allocated here and not inside ReadRows, so that a longjmp skips no destructor.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(picture.Row(static_cast<int>(y)));
    // ReadRows must come first, as it moves at and may set warned. After IEND nothing may be left
    // in the file.
    if (!reader.ReadRows(rows.data()) || source.warned || source.at != file.size())
        return std::nullopt;
    return picture;
}

std::optional<DecodedPicture> DecodeBmp(std::span<const uint8_t> file)
{
    constexpr size_t kPixelsAt = 14 + 40;
    if (file.size() < kPixelsAt || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const uint32_t width = Get(file, 18, 4);
    const uint32_t height = Get(file, 22, 4);
    if (width == 0 || height == 0 || width > kMaxDecodedSide || height > kMaxDecodedSide)
        return std::nullopt;
    // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3
    // = 16.
    const size_t rowSize = (size_t { width } * 3 + 3) & ~size_t { 3 };
    const size_t imageSize = rowSize * height;
    // Only an uncompressed 24-bit layout without a palette passes. The image size field may be 0
    // or exact, and the resolution fields at 38 and 42 are not looked at.
    if (Get(file, 2, 4) != file.size() || Get(file, 6, 4) != 0 || Get(file, 10, 4) != kPixelsAt || Get(file, 14, 4) != 40
        || Get(file, 26, 2) != 1 || Get(file, 28, 2) != 24 || Get(file, 30, 4) != 0
        || (Get(file, 34, 4) != 0 && Get(file, 34, 4) != imageSize) || Get(file, 46, 4) != 0 || Get(file, 50, 4) != 0
        || file.size() != kPixelsAt + imageSize)
        return std::nullopt;
    DecodedPicture picture(static_cast<int>(width), static_cast<int>(height));
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* from = file.data() + kPixelsAt + row * rowSize;
        // BMP stores the bottom row first: with a height of 3, stored row 0 becomes row 2.
        Argb* to = picture.Row(static_cast<int>(height - 1 - row));
        for (uint32_t x = 0; x < width; ++x, from += 3)
            to[x] = MakeArgb(0xFF, MakeColor(from[2], from[1], from[0]));
        // The pixel loop leaves from at the first padding byte.
        for (size_t pad = size_t { width } * 3; pad < rowSize; ++pad, ++from)
            if (*from != 0)
                return std::nullopt;
    }
    return picture;
}

namespace {

// Whether the n pixels at got equal want (fully transparent ones whatever their colour).
bool AllAre(const Argb* got, int n, Argb want)
{
    for (int i = 0; i < n; ++i)
        if (got[i] != want && (AlphaOf(got[i]) != 0 || AlphaOf(want) != 0))
            return false;
    return true;
}

} // namespace

bool SamePixels(const CRgbaPicture& expected, const DecodedPicture& shown)
{
    if (!expected.IsValid() || expected.Width() != shown.Width() || expected.Height() != shown.Height())
        return false;
    // The picture as shown, worked out here from its unscaled pixels rather
    // than read through ReadRow: the writers read it that way themselves.
    const int scale = expected.Scale();
    const int margin = expected.Margin();
    const Argb background = expected.Background();
    for (int y = 0; y < shown.Height(); ++y) {
        const Argb* got = shown.Row(y);
        const int source = (y - margin) / scale;
        // The division rounds toward zero, so with margin 2 and scale 3 row 0 also gives source 0;
        // hence the separate test for the top margin. Rows 2 to 4 are source 0, rows 5 to 7 source
        // 1.
        if (y < margin || source >= expected.UnscaledHeight()) {
            if (!AllAre(got, shown.Width(), background))
                return false;
            continue;
        }
        const Argb* row = expected.UnscaledRow(source);
        if (!AllAre(got, margin, background))
            return false;
        // Each unscaled pixel must fill scale columns: with margin 2 and scale 3, pixel 1 covers
        // columns 5 to 7. Its repetition downwards is checked as later rows y map to the same
        // source.
        for (int x = 0; x < expected.UnscaledWidth(); ++x)
            if (!AllAre(got + margin + x * scale, scale, row[x]))
                return false;
        if (!AllAre(got + margin + expected.UnscaledWidth() * scale, margin, background))
            return false;
    }
    return true;
}

} // namespace kanapix
