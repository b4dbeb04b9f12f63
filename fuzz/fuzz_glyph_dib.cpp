// Any bytes as a glyph bitmap: loading refuses or yields a readable canvas
// that draws like a glyph.
#include "render/DibCanvas.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kanapix;
    CDibCanvas glyph;
    if (!glyph.LoadDib({ data, size })) {
        if (!glyph.IsNull())
            __builtin_trap();
        return 0;
    }
    CDibCanvas target;
    target.Create(64, 32);
    uint32_t sum = 0;
    for (int y = 0; y < glyph.GetHeight(); ++y)
        for (int x = 0; x < glyph.GetWidth(); ++x)
            sum += glyph.GetPixel(x, y);
    glyph.CopyTo(target, -3, -3, glyph.GetWidth(), glyph.GetHeight());
    return static_cast<int>(sum & 0);
}
