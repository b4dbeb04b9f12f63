/*
 * Turns UTF-8 into the Shift-JIS bytes a picture is generated from, and works out how much of an
 * insertion fits beside text already there. Convert checks, composes and converts a whole text in
 * one go; ToSourceText and CheckSourceText each run it and keep one half of its result, so the
 * bytes and the verdict come from the same steps. FitSourceTextInsertion counts unit by unit
 * instead, and has to agree with Convert on the costs: two bytes for a line break, one for a '?'.
 */
#include "render/text/SourceText.h"

#include "render/text/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace kanapix {

namespace {

// One step through text as the edit box counts it: a line break of any
// form, or one character; a byte that starts no UTF-8 sequence stands alone.
struct TextUnit {
    size_t length { 0 };
    bool lineBreak { false };
};

// Needs a non-empty s, whose first byte is read unchecked. The length is at least 1 even where
// decoding gives 0, or the callers' loops would never advance.
TextUnit NextUnit(std::string_view s)
{
    if (s[0] == '\r')
        return { s.size() > 1 && s[1] == '\n' ? 2u : 1u, true };
    if (s[0] == '\n')
        return { 1, true };
    return { std::max<size_t>(DecodeUtf8(s).length, 1), false };
}

// The source text and the rule it breaks, worked out together.
struct Converted {
    std::string sjis;
    std::optional<SourceTextProblem> problem;
};

Converted Convert(std::string_view utf8)
{
    Converted check;
    // Counts breaks plus one, so a break at the very end opens another line: "a\nb\nc" has 3,
    // "a\nb\nc\n" has 4 and is too many.
    int lineCount = 1;
    std::string withCrLf;
    withCrLf.reserve(utf8.size() + 8);
    std::optional<size_t> firstNul;
    for (size_t at = 0; at < utf8.size();) {
        const char c = utf8[at];
        // Only noted here: a malformed byte further on still takes precedence.
        if (c == '\0' && !firstNul)
            firstNul = at;
        if (c == '\r' || c == '\n') {
            withCrLf += "\r\n";
            ++lineCount;
            at += c == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n' ? 2 : 1;
            continue;
        }
        const size_t length = DecodeUtf8(utf8.substr(at)).length;
        if (length == 0) {
            check.problem = SourceTextProblem { .kind = SourceTextProblem::Kind::NotUtf8, .byteOffset = at };
            return check;
        }
        withCrLf.append(utf8.substr(at, length));
        at += length;
    }
    if (firstNul) {
        check.problem = SourceTextProblem { .kind = SourceTextProblem::Kind::HasNul, .byteOffset = *firstNul };
        return check;
    }
    // Comes after the loop, so the byte offsets reported above refer to the input as given, not to
    // the composed text.
    withCrLf = ComposeKana(withCrLf);

    Expected<std::string, char32_t> sjis = Utf8ToCp932(withCrLf);
    if (!sjis) {
        check.problem = SourceTextProblem { .kind = SourceTextProblem::Kind::NoShiftJisForm, .offender = sjis.error() };
        // As the system's conversion writes it: '?' for each such character.
        for (size_t at = 0; at < withCrLf.size();) {
            // The loop above wrote each CR together with its LF, so the pair can be taken without
            // looking.
            const size_t length = withCrLf[at] == '\r' ? 2 : DecodeUtf8(std::string_view(withCrLf).substr(at)).length;
            check.sjis += Utf8ToCp932(std::string_view(withCrLf).substr(at, length)).value_or("?");
            at += length;
        }
        return check;
    }
    check.sjis = std::move(*sjis);
    // Exactly 128 bytes pass; 129 do not.
    if (lineCount > kMaxSourceTextLines)
        check.problem = SourceTextProblem { .kind = SourceTextProblem::Kind::TooManyLines, .lineCount = lineCount };
    else if (check.sjis.size() > kMaxSourceTextBytes)
        check.problem = SourceTextProblem { .kind = SourceTextProblem::Kind::TooLong, .byteCount = check.sjis.size() };
    return check;
}

} // namespace

std::string ToSourceText(std::string_view utf8)
{
    return Convert(utf8).sjis;
}

std::optional<SourceTextProblem> CheckSourceText(std::string_view utf8)
{
    return Convert(utf8).problem;
}


SourceTextInsertion FitSourceTextInsertion(std::string_view keptText, std::string_view insertedText)
{
    const std::string keptComposed = ComposeKana(keptText);
    const std::string insertedComposed = ComposeKana(insertedText);
    const std::string_view kept = keptComposed;
    const std::string_view inserted = insertedComposed;
    size_t bytes = 0;
    int lines = 1;
    for (size_t at = 0; at < kept.size();) {
        const TextUnit unit = NextUnit(kept.substr(at));
        if (unit.lineBreak) {
            bytes += 2;
            ++lines;
        } else {
            // What the dialog's exchange makes of a character without a form: '?'.
            bytes += Utf8ToCp932(kept.substr(at, unit.length)).value_or("?").size();
        }
        at += unit.length;
    }

    SourceTextInsertion insertion;
    for (size_t at = 0; at < inserted.size();) {
        const TextUnit unit = NextUnit(inserted.substr(at));
        const std::string_view text = inserted.substr(at, unit.length);
        at += unit.length;
        // The cost of a line break; a character replaces it with its own size below.
        size_t more = 2;
        // The explicit length matters: built from the bare literal, the view would end at the NUL
        // and be empty.
        if (text == std::string_view("\0", 1)) {
            ++insertion.nulCount;
            continue;
        }
        if (!unit.lineBreak) {
            const Expected<std::string, char32_t> sjis = Utf8ToCp932(text);
            if (!sjis) {
                insertion.noShiftJisForm.push_back(sjis.error());
                continue;
            }
            more = sjis->size();
        } else if (lines + 1 > kMaxSourceTextLines) {
            insertion.cut = SourceTextInsertion::Cut::TooManyLines;
            break;
        }
        // Ends the run instead of skipping: at 127 bytes a two-byte kana stops it, even if a
        // one-byte letter follows.
        if (bytes + more > kMaxSourceTextBytes) {
            insertion.cut = SourceTextInsertion::Cut::TooLong;
            break;
        }
        bytes += more;
        if (unit.lineBreak) {
            ++lines;
            insertion.fitting += '\n';
        } else {
            insertion.fitting.append(text);
        }
    }
    return insertion;
}

} // namespace kanapix
