#pragma once

// Reading back what export/ wrote: PNG through libpng, BMP with a reader of
// our own, both into a 32-bit canvas, with what the file says of itself.

#include "render/canvas/DibCanvas.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kanapix::test {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

struct PngFile {
    CDibCanvas canvas; // empty when the file could not be read
    int colorType { -1 };
    int bitDepth { 0 };
    std::vector<Color> palette;
    std::vector<uint8_t> paletteAlpha; // from tRNS, for the first entries
    std::vector<uint8_t> alpha; // each pixel's, row by row; 255 when the file has none
    bool interlaced { false };
    std::vector<std::string> chunks; // in file order
};

// Decodes with libpng; every colour type is expanded to 8-bit RGB and an alpha.
inline PngFile ReadPng(const std::vector<uint8_t>& bytes)
{
    PngFile result;
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        result.chunks.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        at += 12 + static_cast<size_t>(length);
    }

    struct Reader {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } reader { &bytes, 0 };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp: libpng leaves by longjmp on error.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read the file";
        return {};
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + length > r->bytes->size())
            png_error(p, "truncated");
        std::memcpy(out, r->bytes->data() + r->at, length);
        r->at += length;
    });
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &result.bitDepth, &result.colorType, &interlace, nullptr, nullptr);
    result.interlaced = interlace != PNG_INTERLACE_NONE;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (png_get_PLTE(png, info, &palette, &paletteSize) != 0)
        for (int i = 0; i < paletteSize; ++i)
            result.palette.push_back(MakeColor(palette[i].red, palette[i].green, palette[i].blue));
    png_bytep paletteAlpha = nullptr;
    int alphaCount = 0;
    if (result.colorType == PNG_COLOR_TYPE_PALETTE && png_get_tRNS(png, info, &paletteAlpha, &alphaCount, nullptr) != 0)
        result.paletteAlpha.assign(paletteAlpha, paletteAlpha + alphaCount);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    rows.assign(height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    result.canvas.Create(static_cast<int>(width), static_cast<int>(height));
    for (png_uint_32 y = 0; y < height; ++y)
        for (png_uint_32 x = 0; x < width; ++x) {
            const uint8_t* p = &rows[y][x * 4];
            result.canvas.SetPixel(static_cast<int>(x), static_cast<int>(y), MakeColor(p[0], p[1], p[2]));
            result.alpha.push_back(p[3]);
        }
    return result;
}

// A 24-bit, uncompressed, bottom-up Windows bitmap file, checked field by
// field on the way; anything else fails the test and reads as empty.
inline CDibCanvas ReadBmp(const std::vector<uint8_t>& bytes)
{
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        ADD_FAILURE() << "no bitmap file header";
        return {};
    }
    const auto width = static_cast<int32_t>(u32(18));
    const auto height = static_cast<int32_t>(u32(22));
    const uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    bool ok = width > 0 && height > 0 && bytes.size() == 54 + static_cast<size_t>(rowSize) * static_cast<uint32_t>(height);
    const auto expect = [&](uint32_t actual, uint32_t expected, const char* field) {
        EXPECT_EQ(actual, expected) << field;
        ok = ok && actual == expected;
    };
    expect(u32(2), static_cast<uint32_t>(bytes.size()), "file size");
    expect(u32(6), 0, "reserved");
    expect(u32(10), 54, "pixel offset");
    expect(u32(14), 40, "BITMAPINFOHEADER");
    expect(u16(26), 1, "planes");
    expect(u16(28), 24, "bits per pixel");
    expect(u32(30), 0, "BI_RGB");
    expect(u32(34), rowSize * static_cast<uint32_t>(height), "image size");
    expect(u32(46), 0, "colours used");
    if (!ok)
        return {};
    CDibCanvas canvas;
    canvas.Create(width, height);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + static_cast<size_t>(height - 1 - y) * rowSize; // bottom row first
        for (int x = 0; x < width; ++x) {
            const size_t at = row + static_cast<size_t>(x) * 3;
            canvas.SetPixel(x, y, MakeColor(bytes[at + 2], bytes[at + 1], bytes[at]));
        }
        for (size_t pad = row + static_cast<size_t>(width) * 3; pad < row + rowSize; ++pad)
            EXPECT_EQ(bytes[pad], 0) << "padding of row " << y;
    }
    return canvas;
}

// The top-left width x height of a canvas, as a canvas of its own.
inline CDibCanvas Cut(const CDibCanvas& canvas, int width, int height)
{
    CDibCanvas cut;
    cut.Create(width, height);
    canvas.CopyTo(cut, 0, 0, width, height);
    return cut;
}

// Reads a PNG or BMP file by its first bytes.
inline CDibCanvas ReadImage(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return ReadBmp(bytes);
    return ReadPng(bytes).canvas;
}

} // namespace kanapix::test
