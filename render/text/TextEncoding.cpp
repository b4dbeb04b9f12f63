/*
 * Converts text between UTF-8 and Shift-JIS (CP932) and prepares strings for messages and for
 * comparison without case. DecodeUtf8 is the strict reader the UTF-8 side rests on: Utf8ToCp932,
 * ComposeKana and OneLineText walk their input by the length it returns, so a length of 0 has to
 * be dealt with before advancing, or their loops would not end. Encoding searches tables sorted by
 * code point, while decoding indexes tables by byte value, where an entry of 0 means no character.
 * The functions keep no state between calls. Utf8ToCp932 does not compose kana, so decomposed text
 * has to go through ComposeKana first.
 */
#include "render/text/TextEncoding.h"

#include "render/text/CodePoints.h"
#include "render/text/Cp932Table.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace kanapix {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// What the system code page makes of bytes that are not Shift-JIS.
constexpr char32_t kCp932DefaultCharacter = 0x30FB;

// Characters that Linux input methods and fonts write with the JIS mapping,
// where Shift-JIS as Windows has it uses another code point for the same sign.
constexpr struct {
    char32_t jis;
    char32_t cp932;
} kJisToCp932[] = {
    { 0x301C, 0xFF5E }, // WAVE DASH
    { 0x2016, 0x2225 }, // DOUBLE VERTICAL LINE
    { 0x2212, 0xFF0D }, // MINUS SIGN
    { 0x00A2, 0xFFE0 }, // CENT SIGN
    { 0x00A3, 0xFFE1 }, // POUND SIGN
    { 0x00AC, 0xFFE2 }, // NOT SIGN
    { 0x2014, 0x2015 }, // EM DASH
};

// Picks one to four bytes by the size of cp and does not check it: a surrogate would come out as
// three bytes that DecodeUtf8 refuses.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For あ (U+3042) the three bytes are E3, 81 and 82: the top 4 bits, then twice 6 bits.
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The kana that U+3099 voices to the next code point, and that U+309A
// half-voices to the one after it.
constexpr std::u32string_view kVoicedByNext = U"かきくけこさしすせそたちつてとはひふへほゝカキクケコサシスセソタチツテトハヒフヘホヽ";
constexpr std::u32string_view kHalfVoicedByNextButOne = U"はひふへほハヒフヘホ";

// Returns 0 when the two do not compose. The additions rely on Unicode's order: は U+306F, ば
// U+3070, ぱ U+3071.
char32_t ComposeKanaPair(char32_t base, char32_t mark)
{
    if (mark == 0x309A)
        return kHalfVoicedByNextButOne.find(base) != std::u32string_view::npos ? base + 2 : 0;
    if (mark != 0x3099)
        return 0;
    if (kVoicedByNext.find(base) != std::u32string_view::npos)
        return base + 1;
    // The voiced forms of these do not follow their base, so they are spelled out: う is U+3046, ゔ
    // U+3094.
    switch (base) {
    case U'う': return U'ゔ';
    case U'ウ': return U'ヴ';
    case U'ワ': return U'ヷ';
    case U'ヰ': return U'ヸ';
    case U'ヱ': return U'ヹ';
    case U'ヲ': return U'ヺ';
    default: return 0;
    }
}

void AppendCp932(std::string& out, uint16_t code)
{
    // A code up to 0xFF is a single byte; writing a high byte of 0 for it would put a NUL into the
    // text.
    if (code > 0xFF)
        out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

} // namespace

Expected<std::string, char32_t> Utf8ToCp932(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto [decoded, length] = DecodeUtf8(utf8.substr(at));
        if (length == 0)
            return Unexpected(kReplacementCharacter);
        char32_t cp = decoded;
        // Going on after a match is harmless, since no cp932 value is also a jis value. On failure
        // the caller gets the mapped character, not the one in the text.
        for (const auto& pair : kJisToCp932)
            if (cp == pair.jis)
                cp = pair.cp932;
        const std::optional<std::string> bytes = FullWidthStandIn(cp) != 0 ? std::nullopt : Cp932Bytes(cp);
        if (!bytes)
            return Unexpected(cp);
        out += *bytes;
        at += length;
    }
    return out;
}

// Has three results: the bytes, an empty string for a character listed in kDropped, or nullopt.
// Both tables must stay sorted by code point, as both searches are binary.
std::optional<std::string> Cp932Bytes(char32_t codePoint)
{
    const cp932::CodePair* begin = cp932::kEncode;
    const cp932::CodePair* end = begin + cp932::kEncodeSize;
    const cp932::CodePair* found = std::lower_bound(begin, end, codePoint,
        [](const cp932::CodePair& pair, char32_t cp) { return pair.codePoint < cp; });
    if (found != end && found->codePoint == codePoint) {
        std::string bytes;
        AppendCp932(bytes, found->code);
        return bytes;
    }
    if (std::binary_search(cp932::kDropped, cp932::kDropped + cp932::kDroppedSize, codePoint))
        return std::string();
    return std::nullopt;
}

std::optional<char32_t> Cp932Decode(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > 2)
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    uint16_t cp = 0;
    if (bytes.size() == 1) {
        // ASCII is returned before the tables, so that a NUL byte decodes to U+0000 instead of
        // meeting the test for 0 below.
        if (lead < 0x80)
            return lead;
        cp = cp932::kSingleByte[lead - 0x80];
    } else if (Cp932CharLength(lead) == 2) {
        // Leads 80 to 9F give rows 0 to 31 and E0 to FF rows 32 to 63, closing the gap of the
        // one-byte kana. Bytes 82 A0 read entry 2 * 256 + 160 = 672. A pair whose lead stands for
        // one byte leaves cp at 0.
        const unsigned row = lead < 0xA0 ? lead - 0x80 : lead - 0xE0 + 0x20;
        cp = cp932::kDoubleByte[row * 256 + static_cast<unsigned char>(bytes[1])];
    }
    if (cp == 0)
        return std::nullopt;
    return cp;
}

char32_t FullWidthStandIn(char32_t cp)
{
    switch (cp) {
    case 0x00A5: return 0xFFE5; // YEN SIGN
    case 0x203E: return 0xFFE3; // OVERLINE
    default: return 0;
    }
}

// Not full NFC, which would also replace singletons such as Å (U+212B, which
// Shift-JIS has) by characters Shift-JIS lacks (U+00C5). Only these pairs
// matter: any other combining mark has no Shift-JIS form, so a text holding
// one is refused whatever its order.
std::string ComposeKana(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const Utf8Sequence current = DecodeUtf8(utf8.substr(at));
        if (current.length == 0) {
            // Copying a single byte lets decoding start again at the next one, so a valid
            // character after a bad byte is still found.
            out += utf8[at++];
            continue;
        }
        at += current.length;
        // At the end of the text this decodes an empty view, whose length 0 means there is no mark
        // to compose.
        const Utf8Sequence next = DecodeUtf8(utf8.substr(at));
        if (const char32_t composed = next.length ? ComposeKanaPair(current.codePoint, next.codePoint) : 0) {
            AppendUtf8(out, composed);
            at += next.length;
        } else {
            AppendUtf8(out, current.codePoint);
        }
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    std::string out;
    for (size_t at = 0; at < cp932.size();) {
        // A lead byte that ends the text is taken alone. A pair that is no character is consumed
        // whole and gives one U+30FB.
        const size_t length = std::min<size_t>(Cp932CharLength(static_cast<unsigned char>(cp932[at])), cp932.size() - at);
        AppendUtf8(out, Cp932CharToCodePoint(cp932.substr(at, length)));
        at += length;
    }
    return out;
}

char32_t Cp932CharToCodePoint(std::string_view character)
{
    return Cp932Decode(character).value_or(kCp932DefaultCharacter);
}

std::string CodePointToUtf8(char32_t cp)
{
    std::string out;
    AppendUtf8(out, cp);
    return out;
}

std::string CodePointNumber(char32_t cp)
{
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(cp));
    return number;
}

std::string AsciiLowercase(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string OneLineText(std::string_view s)
{
    std::string shown;
    shown.reserve(s.size());
    char escape[8];
    while (!s.empty()) {
        const Utf8Sequence c = DecodeUtf8(s);
        if (c.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(s[0]));
            shown += escape;
            s.remove_prefix(1);
            continue;
        }
        if (c.codePoint == '\n')
            shown += "\\n";
        else if (c.codePoint == '\t')
            shown += "\\t";
        else if (c.codePoint == '\r')
            shown += "\\r";
        else if (IsMessageControl(c.codePoint)) {
            std::snprintf(escape, sizeof escape, c.codePoint < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c.codePoint));
            shown += escape;
        } else
            shown.append(s.substr(0, c.length));
        s.remove_prefix(c.length);
    }
    return shown;
}

Utf8Sequence DecodeUtf8(std::string_view s)
{
    if (s.empty())
        return {};
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    // The size is tested first, so that byte(1) is not read past the end of s.
    if (s.size() < length || byte(1) < low || byte(1) > high)
        return {};
    // Keeps the lead's payload bits: the mask is 1F for two bytes, 0F for three and 07 for four.
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        cp = cp << 6 | (byte(i) & 0x3F);
    }
    return { cp, length };
}

} // namespace kanapix
