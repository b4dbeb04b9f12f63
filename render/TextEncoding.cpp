#include "render/TextEncoding.h"

#include "render/CodePoints.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iconv.h>

namespace kanapix {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// What the system code page makes of bytes that are not Shift-JIS.
constexpr char32_t kCp932DefaultCharacter = 0x30FB;

class Converter {
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of input; false at the first sequence it cannot convert,
    // with *stop set to the bytes consumed so far.
    bool Convert(std::string_view input, std::string& output, size_t* stop = nullptr)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[256];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                if (stop)
                    *stop = input.size() - inLeft;
                return false;
            }
        }
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &out, &outLeft);
        output.append(buffer, static_cast<size_t>(out - buffer));
        return true;
    }

private:
    iconv_t m_cd;
};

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

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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

// The Shift-JIS bytes of the characters whose codes follow from the code
// point alone (ASCII, kana, and the signs the glyph set draws), so that text
// of those needs no converter; 0 for every other character.
uint16_t DirectCp932(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<uint16_t>(cp);
    if (cp >= 0x3041 && cp <= 0x3093) // ぁ to ん
        return static_cast<uint16_t>(0x829F + (cp - 0x3041));
    if (cp >= 0x30A1 && cp <= 0x30F6) { // ァ to ヶ; no trail byte 0x7F
        const auto offset = static_cast<uint16_t>(cp - 0x30A1);
        return static_cast<uint16_t>(0x8340 + offset + (offset >= 0x3F ? 1 : 0));
    }
    if (cp >= 0xFF61 && cp <= 0xFF9F) // ｡ to ﾟ
        return static_cast<uint16_t>(0xA1 + (cp - 0xFF61));
    switch (cp) {
    case 0x3000: return 0x8140; // ideographic space
    case 0x3001: return 0x8141; // 、
    case 0x3002: return 0x8142; // 。
    case 0x300C: return 0x8175; // 「
    case 0x300D: return 0x8176; // 」
    case 0x309B: return 0x814A; // ゛
    case 0x309C: return 0x814B; // ゜
    case 0x30FB: return 0x8145; // ・
    case 0x30FC: return 0x815B; // ー
    default: return 0;
    }
}

// The kana that U+3099 voices to the next code point, and that U+309A
// half-voices to the one after it.
constexpr std::u32string_view kVoicedByNext = U"かきくけこさしすせそたちつてとはひふへほゝカキクケコサシスセソタチツテトハヒフヘホヽ";
constexpr std::u32string_view kHalfVoicedByNextButOne = U"はひふへほハヒフヘホ";

char32_t ComposeKanaPair(char32_t base, char32_t mark)
{
    if (mark == 0x309A)
        return kHalfVoicedByNextButOne.find(base) != std::u32string_view::npos ? base + 2 : 0;
    if (mark != 0x3099)
        return 0;
    if (kVoicedByNext.find(base) != std::u32string_view::npos)
        return base + 1;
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
    if (code > 0xFF)
        out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

} // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8, char32_t* offender)
{
    std::string normalized;
    normalized.reserve(utf8.size());
    // Most texts are kana, ASCII and a few signs: those need no converter,
    // whose start-up costs more than the rest of a short run.
    std::string direct;
    direct.reserve(utf8.size());
    bool allDirect = true;
    for (size_t at = 0; at < utf8.size();) {
        const auto [decoded, length] = DecodeUtf8(utf8.substr(at));
        if (length == 0) {
            if (offender)
                *offender = kReplacementCharacter;
            return std::nullopt;
        }
        char32_t cp = decoded;
        if (FullWidthStandIn(cp) != 0) {
            if (offender)
                *offender = cp;
            return std::nullopt;
        }
        for (const auto& pair : kJisToCp932)
            if (cp == pair.jis)
                cp = pair.cp932;
        AppendUtf8(normalized, cp);
        if (allDirect) {
            const uint16_t code = DirectCp932(cp);
            if (code == 0 && cp != 0)
                allDirect = false;
            else
                AppendCp932(direct, code);
        }
        at += length;
    }
    if (allDirect)
        return direct;

    static thread_local Converter toCp932("CP932", "UTF-8");
    std::string out;
    size_t stop = 0;
    if (!toCp932.Convert(normalized, out, &stop)) {
        if (offender) {
            const Utf8Sequence at = DecodeUtf8(std::string_view(normalized).substr(std::min(stop, normalized.size())));
            *offender = at.length ? at.codePoint : kReplacementCharacter;
        }
        return std::nullopt;
    }
    return out;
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
            out += utf8[at++];
            continue;
        }
        at += current.length;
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
        const size_t length = std::min<size_t>(Cp932CharLength(static_cast<unsigned char>(cp932[at])), cp932.size() - at);
        AppendUtf8(out, Cp932CharToCodePoint(cp932.substr(at, length)));
        at += length;
    }
    return out;
}

char32_t Cp932CharToCodePoint(std::string_view character)
{
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80)
        return static_cast<unsigned char>(character[0]);
    static thread_local Converter fromCp932("UTF-8", "CP932");
    std::string utf8;
    if (character.empty() || !fromCp932.Convert(character, utf8) || utf8.empty())
        return kCp932DefaultCharacter;
    const Utf8Sequence decoded = DecodeUtf8(utf8);
    return decoded.length == utf8.size() ? decoded.codePoint : kCp932DefaultCharacter;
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
        else if (IsControl(c.codePoint)) {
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
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    if (s.size() < length || byte(1) < low || byte(1) > high)
        return {};
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        cp = cp << 6 | (byte(i) & 0x3F);
    }
    return { cp, length };
}

} // namespace kanapix
