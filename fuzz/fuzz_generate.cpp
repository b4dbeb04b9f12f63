// Any bytes as source text, drawn with options taken from the input, and
// the picture prepared for output as the options say: the layout keeps its
// limits, and the encoders never change a pixel. Each PNG, read back through
// libpng, and each BMP of an opaque picture, read back by our own reader,
// shows every pixel of the prepared picture with its colour and alpha
// (a fully transparent pixel whatever its colour).
//
// Input: a byte of flags (bold, transparent, the scale less one in three
// bits, a translucent text, a translucent background), the text colour and
// the background colour (three bytes each, red first), the margin, the text's
// and the background's alpha (used when the flags say translucent), then the
// source text.
#include "export/BmpWriter.h"
#include "export/PngWriter.h"
#include "fuzz/DecodedPicture.h"
#include "fuzz/Require.h"
#include "render/picture/Generator.h"
#include "render/picture/OutputPicture.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kOptionBytes = 10;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kOptionBytes)
        return 0;
    using namespace kanapix;
    GenerationInput input;
    input.style.bold = data[0] & 1;
    input.style.textColor = MakeColor(data[1], data[2], data[3]);
    input.style.backColor = MakeColor(data[4], data[5], data[6]);
    input.style.textAlpha = static_cast<uint8_t>(data[0] & 0x20 ? data[8] : 0xFF);
    input.style.backAlpha = static_cast<uint8_t>(data[0] & 0x40 ? data[9] : 0xFF);
    input.sourceText.assign(reinterpret_cast<const char*>(data + kOptionBytes), size - kOptionBytes);
    const GenerationResult result = GeneratePicture(input);
    if (result.canvas.IsNull()) {
        REQUIRE(!result.messages.empty());
        return 0;
    }
    REQUIRE(result.messages.empty() && result.nPictureWidth >= 1 && result.nPictureWidth <= 398
        && (result.nPictureHeight == 24 || result.nPictureHeight == 48 || result.nPictureHeight == 72));

    const OutputChoices choices { .scale = (data[0] >> 2 & 7) + 1,
        .margin = data[7] % (kMaxOutputMargin + 1),
        .transparent = (data[0] & 2) != 0 };
    const CRgbaPicture prepared = PrepareOutput(result, choices);
    if (!prepared.IsValid())
        return 0;

    const Saved<std::vector<uint8_t>> png = EncodePng(prepared);
    REQUIRE(png.has_value());
    const std::optional<DecodedPicture> fromPng = DecodePng(*png);
    REQUIRE(fromPng && SamePixels(prepared, *fromPng));

    const Saved<std::vector<uint8_t>> bmp = EncodeBmp(prepared);
    REQUIRE(bmp.has_value() == prepared.IsOpaque());
    if (bmp) {
        const std::optional<DecodedPicture> fromBmp = DecodeBmp(*bmp);
        REQUIRE(fromBmp && SamePixels(prepared, *fromBmp));
    }
    return 0;
}
