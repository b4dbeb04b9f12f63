// Any bytes as a face cache file: parsing refuses them or yields a cache
// that writes itself out again unchanged.
#include "render/fonts/FaceCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parsed = kanapix::CFaceCache::Parse({ reinterpret_cast<const char*>(data), size });
    if (!parsed)
        return 0;
    const std::string text = parsed->Serialize();
    const auto again = kanapix::CFaceCache::Parse(text);
    if (!again || again->Serialize() != text)
        __builtin_trap();
    parsed->FingerprintIsCurrent();
    return 0;
}
