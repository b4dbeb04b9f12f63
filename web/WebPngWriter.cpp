// PngWriter.h for the web build: the desktop's raster, rows and compression
// settings (export/PngRaster), with the chunks written here and the deflate
// stream made by the page's pako, which makes zlib's stream for zlib's
// settings, framed as libpng frames it, so that a picture of 256 colours or
// fewer comes out as the very file kanapix-render writes. Truecolour rows
// go unfiltered: libpng's choice of a filter per row is not to be had here.

#include "export/PngRaster.h"
#include "export/PngWriter.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdlib>

namespace kanapix {

namespace {

// Deflates size bytes at data into a zlib stream in memory malloc()ed for
// it; its length in *length. Null when deflate is not to be had.
EM_JS(uint8_t*, kanapix_deflate, (const uint8_t* data, int size, int level, int memLevel, int strategy, int windowBits, int* length), {
    if (typeof pako === 'undefined')
        return 0;
    const stream = pako.deflate(HEAPU8.subarray(data, data + size), { level: level, memLevel: memLevel, strategy: strategy, windowBits: windowBits });
    const out = _malloc(stream.length);
    HEAPU8.set(stream, out);
    HEAP32[length >> 2] = stream.length;
    return out;
});

// The window libpng asks zlib for: the smallest that holds a small image's
// data whole, so that the stream's header (and the file) come out as
// kanapix-render's do.
int WindowBitsFor(size_t dataSize)
{
    int windowBits = 15;
    if (dataSize <= 16384) {
        size_t halfWindow = size_t { 1 } << (windowBits - 1);
        while (dataSize + 262 <= halfWindow) {
            halfWindow >>= 1;
            --windowBits;
        }
    }
    return windowBits == 8 ? 9 : windowBits;
}

// libpng then writes a still smaller window into the stream's header when
// the data fits one (the stream itself needs no more than the data's size).
void NarrowWindowInHeader(uint8_t* stream, size_t dataSize)
{
    if (dataSize > 16384 || (stream[0] & 0x0F) != 8 || (stream[0] >> 4) > 7)
        return;
    unsigned info = stream[0] >> 4;
    unsigned halfWindow = 1u << (info + 7);
    if (dataSize > halfWindow)
        return;
    do {
        halfWindow >>= 1;
        --info;
    } while (info > 0 && dataSize <= halfWindow);
    stream[0] = static_cast<uint8_t>((stream[0] & 0x0F) | info << 4);
    // The check bits make the two header bytes a multiple of 31.
    unsigned flags = stream[1] & 0xE0u;
    flags += 0x1F - ((unsigned { stream[0] } << 8) + flags) % 0x1F;
    stream[1] = static_cast<uint8_t>(flags);
}

// libpng's IDAT chunks hold at most this much of the stream each.
constexpr size_t kIdatChunkSize = 8192;

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void AppendBig(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size)
{
    AppendBig(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i)
        crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    AppendBig(out, crc ^ 0xFFFFFFFFu);
}

} // namespace

Saved<std::vector<uint8_t>> EncodePng(const CRgbaPicture& picture)
{
    assert(picture.IsValid());
    const int width = picture.Width();
    const int height = picture.Height();
    const PngRaster raster = PlanPngRaster(picture);
    CPngRowMaker rows(picture, raster);
    std::vector<uint8_t> filtered;
    filtered.reserve((raster.rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        filtered.push_back(0); // no filter
        const uint8_t* row = rows.Row(y);
        filtered.insert(filtered.end(), row, row + raster.rowBytes);
    }

    const PngCompression settings = PngCompressionFor(raster);
    int length = 0;
    uint8_t* stream = kanapix_deflate(filtered.data(), static_cast<int>(filtered.size()), settings.level, settings.memLevel,
        settings.strategy, WindowBitsFor(filtered.size()), &length);
    if (!stream)
        return SaveError::FromErrno(ENOMEM);
    std::vector<uint8_t> file { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<uint8_t> header;
    AppendBig(header, static_cast<uint32_t>(width));
    AppendBig(header, static_cast<uint32_t>(height));
    header.insert(header.end(), { static_cast<uint8_t>(raster.bitDepth), static_cast<uint8_t>(raster.colorType), 0, 0, 0 });
    AppendChunk(file, "IHDR", header.data(), header.size());
    if (!raster.palette.empty())
        AppendChunk(file, "PLTE", &raster.palette.front().red, raster.palette.size() * sizeof(PngPaletteEntry));
    if (!raster.paletteAlpha.empty())
        AppendChunk(file, "tRNS", raster.paletteAlpha.data(), raster.paletteAlpha.size());
    if (raster.transparentGrey) {
        const uint8_t grey[2] = { static_cast<uint8_t>(*raster.transparentGrey >> 8), static_cast<uint8_t>(*raster.transparentGrey) };
        AppendChunk(file, "tRNS", grey, sizeof grey);
    }
    if (length >= 2)
        NarrowWindowInHeader(stream, filtered.size());
    for (size_t at = 0; at < static_cast<size_t>(length); at += kIdatChunkSize)
        AppendChunk(file, "IDAT", stream + at, std::min(kIdatChunkSize, static_cast<size_t>(length) - at));
    std::free(stream);
    AppendChunk(file, "IEND", nullptr, 0);
    return file;
}

} // namespace kanapix
