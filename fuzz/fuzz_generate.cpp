// Any bytes as source text, with colours and the bold flag taken from the input.
#include "render/Generator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    using namespace kanapix;
    GenerationInput input;
    input.bold = data[0] & 1;
    input.textColor = MakeColor(data[1], data[2], data[3]);
    input.backColor = MakeColor(data[4], data[5], data[6]);
    input.sourceText.assign(reinterpret_cast<const char*>(data + 7), size - 7);
    const GenerationResult result = GeneratePicture(input);
    if (result.canvas.IsNull()) {
        if (result.messages.empty())
            __builtin_trap();
        return 0;
    }
    if (!result.messages.empty() || result.nPictureWidth < 1 || result.nPictureWidth > 398
        || (result.nPictureHeight != 24 && result.nPictureHeight != 48 && result.nPictureHeight != 72))
        __builtin_trap();
    return 0;
}
