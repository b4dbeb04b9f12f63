/*
 * Supplies the benchmarks with sample texts, colours and a face, and turns a text into the input
 * that GeneratePicture() takes.
 */
#pragma once

#include "render/picture/Generator.h"
#include "render/text/TextEncoding.h"

#include <string>

namespace kanapix::bench {

// The samples that bench/compare draws too; UTF-8, three lines each.
inline constexpr const char* kKanaText = "ぽえーん。がいこくご\nゆっくりしていってねー。\nかたかなカタカナｶﾀｶﾅです";
inline constexpr const char* kMixedText = "ぽえーん。がいこくご ABC\n漢字とかなのまじったぶん\nkanapix 1.2 です。";
inline constexpr const char* kFallbackText = "漢字混在 ABC 123 日本\n東京都千代田区 (JP)\nHello, World! #42";
// The face every tool in bench/compare is given.
inline constexpr const char* kFace = "IPA Pゴシック";

inline constexpr Color kNavy = MakeColor(0x1E, 0x3A, 0x8A);
inline constexpr Color kCream = MakeColor(0xFF, 0xF7, 0xE6);

inline GenerationInput Input(const char* utf8, Color text = kBlack, Color back = kWhite)
{
    std::string withCrLf;
    // Going byte by byte is sound because no multi-byte UTF-8 character contains the LF byte.
    for (const char* p = utf8; *p; ++p)
        withCrLf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    GenerationInput input;
    // A text that fails to convert leaves sourceText empty, and no error is reported here.
    input.sourceText = Utf8ToCp932(withCrLf).value_or("");
    input.style.textColor = text;
    input.style.backColor = back;
    input.style.fallbackFace = kFace;
    return input;
}

} // namespace kanapix::bench
