// In-process benchmarks: the generation of full three-line pictures and the
// two encoders. bench/README.md has the figures and the targets.
#include "export/BmpWriter.h"
#include "export/PngWriter.h"
#include "bench/Samples.h"
#include "render/picture/Generator.h"

#include <benchmark/benchmark.h>


namespace kanapix {
namespace {

using namespace bench;

GenerationResult Generated(const GenerationInput& input, benchmark::State& state)
{
    GenerationResult result = GeneratePicture(input);
    if (result.canvas.IsNull())
        state.SkipWithError("the sample makes no picture");
    return result;
}

// The font engine keeps every glyph it rendered, as it does in the window; the
// first run of a process pays for finding the face and rendering, the
// benchmark's warm-up run takes that.
void BM_Generate(benchmark::State& state, const char* utf8)
{
    const GenerationInput input = Input(utf8);
    Generated(input, state);
    for (auto _ : state)
        benchmark::DoNotOptimize(GeneratePicture(input));
}
BENCHMARK_CAPTURE(BM_Generate, kana, kKanaText);
BENCHMARK_CAPTURE(BM_Generate, mixed, kMixedText);
BENCHMARK_CAPTURE(BM_Generate, fallback, kFallbackText);

void BM_EncodePng(benchmark::State& state, const char* utf8, Color text, Color back)
{
    const GenerationResult picture = Generated(Input(utf8, text, back), state);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> file = *EncodePng(PrepareOutput(picture.Picture(), {}));
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_EncodePng, kana, kKanaText, kBlack, kWhite);
BENCHMARK_CAPTURE(BM_EncodePng, mixed, kMixedText, kBlack, kWhite);
BENCHMARK_CAPTURE(BM_EncodePng, mixed_colours, kMixedText, kNavy, kCream);
BENCHMARK_CAPTURE(BM_EncodePng, fallback, kFallbackText, kBlack, kWhite);

void BM_EncodeBmp(benchmark::State& state, const char* utf8)
{
    const GenerationResult picture = Generated(Input(utf8), state);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBmp(PrepareOutput(picture.Picture(), {}))->data());
}
BENCHMARK_CAPTURE(BM_EncodeBmp, kana, kKanaText);
BENCHMARK_CAPTURE(BM_EncodeBmp, mixed, kMixedText);

// What a save of a new picture costs before the file is written: the target
// of 300 µs is for the mixed sample.
void BM_GenerateAndEncodePng(benchmark::State& state, const char* utf8, Color text, Color back)
{
    const GenerationInput input = Input(utf8, text, back);
    Generated(input, state);
    for (auto _ : state) {
        const GenerationResult picture = GeneratePicture(input);
        benchmark::DoNotOptimize(EncodePng(PrepareOutput(picture.Picture(), {}))->data());
    }
}
BENCHMARK_CAPTURE(BM_GenerateAndEncodePng, kana, kKanaText, kBlack, kWhite);
BENCHMARK_CAPTURE(BM_GenerateAndEncodePng, mixed, kMixedText, kBlack, kWhite);
BENCHMARK_CAPTURE(BM_GenerateAndEncodePng, mixed_colours, kMixedText, kNavy, kCream);

} // namespace
} // namespace kanapix

BENCHMARK_MAIN();
