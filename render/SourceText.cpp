#include "render/SourceText.h"

#include "render/TextEncoding.h"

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
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

SourceTextCheck ToSourceText(std::string_view utf8)
{
    SourceTextCheck check;
    std::string withCrLf;
    withCrLf.reserve(utf8.size() + 8);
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
    if (check.lineCount > kMaxSourceTextLines)
        check.problem = SourceTextCheck::Problem::TooManyLines;
    else if (check.byteCount > kMaxSourceTextBytes)
        check.problem = SourceTextCheck::Problem::TooLong;
    else
        check.sjis = std::move(*sjis);
    return check;
}

} // namespace kanapix
