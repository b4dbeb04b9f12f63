#pragma once

#include "render/canvas/DibCanvas.h"
#include "render/text/TextEncoding.h"
#include "tests/support/Colors.h"

#include <gtest/gtest.h>

#include <string>

namespace kanapix::test {

// text, times times over.
inline std::string Repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// UTF-8 test text as the Shift-JIS bytes the generation takes, "\n" as CR LF.
inline std::string Sjis(std::string_view utf8)
{
    std::string withCrLf;
    for (char c : utf8) {
        if (c == '\n')
            withCrLf += '\r';
        withCrLf += c;
    }
    auto bytes = Utf8ToCp932(withCrLf);
    EXPECT_TRUE(bytes.has_value()) << utf8;
    return bytes.value_or("");
}

// Kana whose glyph advances add up to exactly `total` pixels (0, or even and at least 8).
inline std::string GlyphRun(int total)
{
    // advance -> a kana of that advance (bitmap width + 2)
    static const char* const kByAdvance[] = { "く", "り", "い", "ち", "ー", "か", "き", "あ", "ひ" }; // 8..24
    std::string utf8;
    while (total > 0) {
        int step = total > 32 ? 24 : total <= 24 ? total : total - 8;
        EXPECT_TRUE(step >= 8 && step % 2 == 0) << "no run of " << total;
        if (step < 8 || step % 2)
            break;
        utf8 += kByAdvance[(step - 8) / 2];
        total -= step;
    }
    return Sjis(utf8);
}

// True when every pixel of a equals the pixel of b.
inline ::testing::AssertionResult SamePixels(const CDibCanvas& a, const CDibCanvas& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs: "
                                                     << a.GetPixel(x, y) << " vs " << b.GetPixel(x, y);
    return ::testing::AssertionSuccess();
}

} // namespace kanapix::test
