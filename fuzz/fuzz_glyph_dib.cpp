// Any bytes as a glyph bitmap: loading refuses, or yields a bitmap whose
// every pixel and row can be read.
#include "render/glyphs/GlyphBitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kanapix;
    CGlyphBitmap glyph;
    if (!glyph.LoadDib({ data, size })) {
        if (!glyph.IsNull())
            __builtin_trap();
        return 0;
    }
    uint32_t sum = 0;
    for (int y = 0; y < glyph.GetHeight(); ++y) {
        if (glyph.Row(y).size() * 8 < static_cast<size_t>(glyph.GetWidth()))
            __builtin_trap();
        for (int x = 0; x < glyph.GetWidth(); ++x)
            sum += RgbOf(glyph.GetPixel(x, y));
    }
    return static_cast<int>(sum & 0);
}
