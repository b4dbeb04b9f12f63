/*
 * Converts UTF-8 text to the Shift-JIS source text and keeps insertions within the line and byte
 * limits. ToSourceText judges a complete text and hands back no bytes if it has a problem.
 * FitSourceTextInsertion instead measures the text that stays, then admits the new text unit by
 * unit until a limit is reached, and DescribeLeftOut words the outcome for the user. Both count a
 * line break of any form as two bytes, CR LF.
 */
#include "render/SourceText.h"

#include "render/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace kanapix {

namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceLength(std::string_view s)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrower second-byte ranges shut out the forbidden forms: E0 80 80 would be an
        // overlong form, so E0 needs at least A0, and ED A0 80 would be the surrogate U+D800, so
        // ED stops at 9F.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut short at the end is refused without reading past
    // it.
    if (s.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// One step through text as the edit box counts it: a line break of any
// form, or one character; a byte that starts no UTF-8 sequence stands alone.
struct TextUnit {
    size_t length { 0 };
    bool lineBreak { false };
};

TextUnit NextUnit(std::string_view s)
{
    if (s[0] == '\r')
        return { s.size() > 1 && s[1] == '\n' ? 2u : 1u, true };
    if (s[0] == '\n')
        return { 1, true };
    // At least 1, so a malformed byte still moves the calling loops forward.
    return { std::max<size_t>(Utf8SequenceLength(s), 1), false };
}

} // namespace

SourceTextCheck ToSourceText(std::string_view utf8)
{
    SourceTextCheck check;
    std::string withCrLf;
    withCrLf.reserve(utf8.size() + 8);
    // Empty text is one line, and a break at the very end counts the empty line after it.
    check.lineCount = 1;
    for (size_t at = 0; at < utf8.size();) {
        const char c = utf8[at];
        if (c == '\r' || c == '\n') {
            withCrLf += "\r\n";
            ++check.lineCount;
            at += c == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n' ? 2 : 1;
            continue;
        }
        const size_t length = Utf8SequenceLength(utf8.substr(at));
        if (length == 0) {
            check.problem = SourceTextCheck::Problem::NotUtf8;
            // An offset into the input, not into withCrLf, which grows wherever a lone LF or CR
            // became two bytes.
            check.byteOffset = at;
            return check;
        }
        withCrLf.append(utf8.substr(at, length));
        at += length;
    }

    std::optional<std::string> sjis = Utf8ToCp932(withCrLf, &check.offender);
    if (!sjis) {
        check.problem = SourceTextCheck::Problem::NoShiftJisForm;
        return check;
    }
    check.offender = 0;
    check.byteCount = sjis->size();
    // Text over both limits reports TooManyLines; in either case sjis stays empty while byteCount
    // holds the full size.
    if (check.lineCount > kMaxSourceTextLines)
        check.problem = SourceTextCheck::Problem::TooManyLines;
    else if (check.byteCount > kMaxSourceTextBytes)
        check.problem = SourceTextCheck::Problem::TooLong;
    else
        check.sjis = std::move(*sjis);
    return check;
}

SourceTextInsertion FitSourceTextInsertion(std::string_view kept, std::string_view inserted)
{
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
        size_t more = 2;
        if (!unit.lineBreak) {
            char32_t offender = 0;
            // A byte that is not UTF-8 fails here too, with U+FFFD as its offender.
            const std::optional<std::string> sjis = Utf8ToCp932(text, &offender);
            if (!sjis) {
                // Skipped without ending the loop, and recorded at each occurrence, so repeats
                // count in the note's total.
                insertion.noShiftJisForm.push_back(offender);
                continue;
            }
            more = sjis->size();
        } else if (lines + 1 > kMaxSourceTextLines) {
            insertion.cut = SourceTextInsertion::Cut::TooManyLines;
            break;
        }
        // The first unit that does not fit ends the insertion, even if a later one would: at 127
        // bytes a two-byte kana gives 129 and stops it, though an ASCII letter after it would make
        // exactly 128.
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

std::string DescribeLeftOut(const SourceTextInsertion& insertion)
{
    if (!insertion.LeftSomethingOut())
        return {};
    std::string note;
    if (!insertion.noShiftJisForm.empty()) {
        const char32_t first = insertion.noShiftJisForm.front();
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(first));
        note += "「" + CodePointToUtf8(first) + "」（" + code + "）";
        if (insertion.noShiftJisForm.size() > 1)
            note += "など " + std::to_string(insertion.noShiftJisForm.size()) + " 文字";
        note += "は Shift-JIS にない文字なので入れませんでした。";
    }
    if (insertion.cut != SourceTextInsertion::Cut::None) {
        if (!note.empty())
            note += '\n';
        note += "生成元の文は ";
        // A full-width character takes two bytes, so 128 bytes are given as 64 characters.
        if (insertion.cut == SourceTextInsertion::Cut::TooLong)
            note += std::to_string(kMaxSourceTextBytes) + " バイト（全角 " + std::to_string(kMaxSourceTextBytes / 2) + " 文字）";
        else
            note += std::to_string(kMaxSourceTextLines) + " 行";
        // An empty fitting means nothing went in at all; otherwise only the rest was dropped.
        note += insertion.fitting.empty() ? "までなので、入れませんでした。" : "までなので、残りは入れませんでした。";
    }
    return note + "\n\nぽえーん。";
}

} // namespace kanapix
