// One step, a given number of times, for instruction counts under callgrind:
// the count of N runs less that of 0 runs, divided by N, is the cost of one
// run with everything it needs already loaded (fonts, glyph images).
//
//     kanapix_once generate|png|bmp|both kana|mixed|colours|fallback N
#include "bench/Samples.h"
#include "export/BmpWriter.h"
#include "export/PngWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace kanapix;
    using namespace kanapix::bench;
    if (argc != 4) {
        std::fprintf(stderr, "usage: kanapix_once generate|png|bmp|both kana|mixed|colours|fallback N\n");
        return 2;
    }
    const std::string step = argv[1];
    const std::string sample = argv[2];
    const int count = std::atoi(argv[3]);
    const GenerationInput input = sample == "kana" ? Input(kKanaText)
        : sample == "mixed"                         ? Input(kMixedText)
        : sample == "colours"                       ? Input(kMixedText, kNavy, kCream)
                                                    : Input(kFallbackText);
    // Everything that a first run loads, loaded before counting starts.
    const GenerationResult first = GeneratePicture(input);
    if (first.canvas.IsNull())
        return 1;
    size_t bytes = EncodePng(PrepareOutput(first.Picture(), {}))->size();
    bytes += EncodeBmp(PrepareOutput(first.Picture(), {}))->size();
    for (int i = 0; i < count; ++i) {
        if (step == "generate" || step == "both") {
            const GenerationResult picture = GeneratePicture(input);
            bytes += static_cast<size_t>(picture.nPictureWidth);
            if (step == "both")
                bytes += EncodePng(PrepareOutput(picture.Picture(), {}))->size();
        } else if (step == "png") {
            bytes += EncodePng(PrepareOutput(first.Picture(), {}))->size();
        } else {
            bytes += EncodeBmp(PrepareOutput(first.Picture(), {}))->size();
        }
    }
    return bytes == 0 ? 1 : 0;
}
