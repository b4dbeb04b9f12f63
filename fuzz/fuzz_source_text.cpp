// Any bytes as command-line text: the input rules either refuse it with a
// reason or hand over Shift-JIS within the edit box's limits. The same bytes
// cut in two, as a box's text and a paste into it: what goes in keeps the
// box within its limits.
#include "dialog/Messages.h"
#include "render/text/SourceText.h"
#include "render/text/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kanapix;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size > 0) {
        const std::string_view kept = input.substr(1, std::min<size_t>(data[0], size - 1));
        const std::string_view inserted = input.substr(1 + kept.size());
        const SourceTextInsertion fit = FitSourceTextInsertion(kept, inserted);
        if (!CheckSourceText(kept) && CheckSourceText(std::string(kept) + fit.fitting))
            __builtin_trap();
        if (fit.LeftSomethingOut() == DescribeLeftOut(fit).empty())
            __builtin_trap();
    }

    if (CheckSourceText(input))
        return 0;
    const std::string sjis = ToSourceText(input);
    if (sjis.size() > kMaxSourceTextBytes)
        __builtin_trap();
    int lines = 1;
    for (size_t i = 0; i < sjis.size(); ++i) {
        if (sjis[i] == '\r') {
            if (i + 1 >= sjis.size() || sjis[i + 1] != '\n')
                __builtin_trap(); // every break is CR LF
            ++lines;
        } else if (sjis[i] == '\n' && (i == 0 || sjis[i - 1] != '\r')) {
            __builtin_trap();
        }
        if (static_cast<unsigned char>(sjis[i]) >= 0x80 && Cp932CharLength(static_cast<unsigned char>(sjis[i])) == 2)
            ++i; // a trail byte may look like anything
    }
    if (lines > kMaxSourceTextLines)
        __builtin_trap();
    return 0;
}
