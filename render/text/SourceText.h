#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

// The limits the window's edit box keeps: what a user can hand to the
// generation at all.
constexpr size_t kMaxSourceTextBytes = 128; // in Shift-JIS, a line break counting 2
constexpr int kMaxSourceTextLines = 3;

// The first of the edit box's rules a text breaks, with what the message
// about it names.
struct SourceTextProblem {
    enum class Kind {
        NotUtf8, // byteOffset: where the input stops being UTF-8
        HasNul, // byteOffset: where the first NUL is
        NoShiftJisForm, // offender: the first character Shift-JIS cannot write
        TooManyLines, // lineCount
        TooLong, // byteCount: Shift-JIS bytes of the whole text
    };
    Kind kind { Kind::NotUtf8 };
    char32_t offender { 0 };
    size_t byteOffset { 0 };
    size_t byteCount { 0 };
    int lineCount { 0 };
};

// Turns UTF-8 text into the source text as the edit box hands it over:
// Shift-JIS bytes with CR LF line breaks. A line break in the input is LF,
// CR LF or a CR alone; a kana and a following combining sound mark are one
// character (ComposeKana). A text that breaks a rule still gives its bytes,
// for the window's data exchange: a character without a Shift-JIS form as
// '?', as the system's conversion writes it; nothing when it is not UTF-8
// or holds a NUL.
std::string ToSourceText(std::string_view utf8);

// The rule utf8 breaks, checked in this order: input that is not UTF-8, a
// NUL, a character without a Shift-JIS form (¥ and ‾ among them), more than
// three lines, more than 128 bytes; nothing when it keeps them all.
std::optional<SourceTextProblem> CheckSourceText(std::string_view utf8);

// What the edit box takes of a paste or an input method's commit, as a text
// field with a maximum length does: kana and combining sound marks are
// composed; characters without a Shift-JIS form and NULs are left out and the
// rest goes on; then the longest run of whole characters
// from the start that keeps the byte and line limits goes in.
struct SourceTextInsertion {
    enum class Cut {
        None,
        TooManyLines,
        TooLong,
    };
    std::string fitting; // UTF-8, every line break LF
    std::vector<char32_t> noShiftJisForm; // each character left out for that, in order
    size_t nulCount { 0 }; // NULs left out
    Cut cut { Cut::None }; // why the end of the input was left out, if it was

    bool LeftSomethingOut() const { return cut != Cut::None || !noShiftJisForm.empty() || nulCount != 0; }
};

// `kept` is the box's text that stays (the selection already taken out),
// `inserted` what goes in; both UTF-8 with LF, CR LF or CR line breaks.
// Bytes that are not UTF-8 count as characters without a Shift-JIS form,
// U+FFFD, in `inserted`, and as one byte each ('?') in `kept`.
SourceTextInsertion FitSourceTextInsertion(std::string_view kept, std::string_view inserted);

} // namespace kanapix
