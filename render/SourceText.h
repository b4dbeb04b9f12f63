#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kanapix {

// The limits the window's edit box keeps: what a user can hand to the
// generation at all.
constexpr size_t kMaxSourceTextBytes = 128; // in Shift-JIS, a line break counting 2
constexpr int kMaxSourceTextLines = 3;

struct SourceTextCheck {
    enum class Problem {
        None,
        NotUtf8, // byteOffset: where the input stops being UTF-8
        NoShiftJisForm, // offender: the first character Shift-JIS cannot write
        TooManyLines, // lineCount
        TooLong, // byteCount
    };
    Problem problem { Problem::None };
    std::string sjis; // the source text (when None): Shift-JIS bytes, line breaks CR LF
    char32_t offender { 0 };
    size_t byteOffset { 0 };
    size_t byteCount { 0 }; // Shift-JIS bytes of the whole text, when it could be converted
    int lineCount { 0 };
};

// Turns UTF-8 text into the source text as the edit box hands it over:
// Shift-JIS bytes with CR LF line breaks. A line break in the input is LF,
// CR LF or a CR alone. Refuses, in this order of checks: input that is not
// UTF-8, a character without a Shift-JIS form, more than three lines, more
// than 128 bytes.
SourceTextCheck ToSourceText(std::string_view utf8);

} // namespace kanapix
