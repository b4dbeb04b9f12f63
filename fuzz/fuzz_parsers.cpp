// kanapix-render's parsers on their own, fast enough for millions of inputs
// where the whole command manages hundreds: the first byte chooses one.
//
//   0  the arguments (the rest, cut at each NUL): the options that parse
//      hang together, and written out again as arguments of their own they
//      parse to the same options;
//   1  a batch line (the rest): an accepted line gives back its OUTPUT and,
//      escaped again, its TEXT; a refused one breaks a rule of the format;
//      either way a message quotes the line only as printable UTF-8;
//   2  a batch's bytes (after a byte for the longest line and one for the
//      pieces it is fed in): the lines CLineReader hands out, fed in pieces,
//      are those of the whole input cut at each LF, CR LF and CR;
//   3  a colour (the rest): it parses alike in any case of its letters, and
//      as its #RRGGBBAA again; a #RGB, #RRGGBB or #RRGGBBAA in hex digits is
//      that colour;
//   4  a face cache's text (the rest): refused, or read as a cache that
//      writes itself out again unchanged (fuzz_face_cache does the same with
//      whole caches, under ASan).
#include "cli/Batch.h"
#include "cli/ColorNames.h"
#include "cli/CommandLine.h"
#include "cli/LineReader.h"
#include "fuzz/Require.h"
#include "render/fonts/FaceCache.h"
#include "render/text/CodePoints.h"
#include "render/text/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kanapix;

bool IsPrintableUtf8(std::string_view text)
{
    while (!text.empty()) {
        const Utf8Sequence c = DecodeUtf8(text);
        if (c.length == 0 || IsControl(c.codePoint))
            return false;
        text.remove_prefix(c.length);
    }
    return true;
}

std::string HexColor(Color color, uint8_t alpha)
{
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color), alpha);
    return text;
}

// The options as arguments that say each of them outright.
std::vector<std::string> ArgumentsOf(const RenderOptions& options)
{
    std::vector<std::string> arguments;
    // "--font=" with nothing after the sign would take the next argument as its value.
    const auto value = [&arguments](const std::string& option, const std::string& value) {
        if (value.empty())
            arguments.insert(arguments.end(), { option, value });
        else
            arguments.push_back(option + "=" + value);
    };
    if (options.batch)
        value("--batch", *options.batch);
    else
        value("--output", options.output);
    arguments.push_back("--text-color=" + HexColor(options.textColor, options.textAlpha));
    arguments.push_back("--back-color=" + HexColor(options.backColor, options.backAlpha));
    if (options.face)
        value("--font", *options.face);
    if (options.bold)
        arguments.push_back("--bold");
    arguments.push_back("--scale=" + std::to_string(options.scale));
    arguments.push_back("--margin=" + std::to_string(options.margin));
    if (options.transparent)
        arguments.push_back("--transparent");
    if (options.format)
        arguments.push_back(*options.format == ImageFormat::Png ? "--format=png" : "--format=bmp");
    arguments.push_back("--");
    arguments.insert(arguments.end(), options.texts.begin(), options.texts.end());
    if (options.readStandardInput)
        arguments.push_back("-");
    return arguments;
}

bool SameOptions(const RenderOptions& a, const RenderOptions& b)
{
    return a.action == b.action && a.output == b.output && a.texts == b.texts && a.readStandardInput == b.readStandardInput
        && a.textColor == b.textColor && a.backColor == b.backColor && a.textAlpha == b.textAlpha && a.backAlpha == b.backAlpha
        && a.face == b.face && a.bold == b.bold && a.scale == b.scale && a.margin == b.margin && a.transparent == b.transparent
        && a.format == b.format && a.batch == b.batch;
}

Expected<RenderOptions, std::string> Parse(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return ParseCommandLine(argv);
}

void CheckCommandLine(std::string_view rest)
{
    std::vector<std::string> arguments;
    for (size_t end; (end = rest.find('\0')) != std::string_view::npos; rest.remove_prefix(end + 1))
        arguments.emplace_back(rest.substr(0, end));
    const Expected<RenderOptions, std::string> parsed = Parse(arguments);
    if (!parsed || parsed->action != RenderOptions::Action::Render)
        return;
    const RenderOptions& options = *parsed;
    REQUIRE(options.scale >= 1 && options.scale <= 8 && options.margin >= 0 && options.margin <= 64);
    REQUIRE((RgbOf(options.textColor) | RgbOf(options.backColor)) <= 0xFFFFFF);
    if (options.transparent || options.textAlpha != options.backAlpha)
        REQUIRE(options.textColor != options.backColor);
    if (options.batch)
        REQUIRE(options.texts.empty() && !options.readStandardInput && options.output.empty());
    else
        REQUIRE(options.readStandardInput == options.texts.empty()
            && std::find(options.texts.begin(), options.texts.end(), "-") == options.texts.end());

    const Expected<RenderOptions, std::string> again = Parse(ArgumentsOf(options));
    REQUIRE(again && SameOptions(options, *again));
}

// Whether a backslash in text is followed by something other than n, t or a backslash.
bool HasUnknownEscape(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\')
            continue;
        if (i + 1 == text.size() || (text[i + 1] != 'n' && text[i + 1] != 't' && text[i + 1] != '\\'))
            return true;
        ++i;
    }
    return false;
}

std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text)
        escaped += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\\' ? "\\\\" : std::string(1, c);
    return escaped;
}

void CheckBatchLine(std::string_view line)
{
    const Expected<BatchLine, std::string> parsed = ParseBatchLine(line);
    const size_t tab = line.find('\t');
    if (parsed) {
        REQUIRE(tab != std::string_view::npos && !parsed->output.empty() && parsed->output == line.substr(0, tab));
        REQUIRE(parsed->output.find('\0') == std::string::npos && line.find(kUtf8ByteOrderMark) == std::string_view::npos);
        // A tab or a line break may also stand in TEXT as itself.
        std::string written(line.substr(tab + 1));
        for (size_t at = 0; (at = written.find_first_of("\n\t", at)) != std::string::npos; at += 2)
            written.replace(at, 1, written[at] == '\n' ? "\\n" : "\\t");
        REQUIRE(Escaped(parsed->text) == written);
        return;
    }
    REQUIRE(IsPrintableUtf8(parsed.error()));
    REQUIRE(tab == std::string_view::npos || tab == 0 || line.substr(0, tab).find('\0') != std::string_view::npos
        || line.find(kUtf8ByteOrderMark) != std::string_view::npos || HasUnknownEscape(line.substr(tab + 1)));
}

struct ReadLine {
    size_t number;
    std::string text;
    bool tooLong;
    bool operator==(const ReadLine&) const = default;
};

// The lines of the whole input, the plain way.
std::vector<ReadLine> LinesOf(std::string_view input, size_t maxLineBytes)
{
    if (input.starts_with(kUtf8ByteOrderMark))
        input.remove_prefix(kUtf8ByteOrderMark.size());
    std::vector<ReadLine> lines;
    while (!input.empty()) {
        const size_t end = std::min(input.find_first_of("\r\n"), input.size());
        const std::string_view text = input.substr(0, end);
        const bool tooLong = text.size() > maxLineBytes;
        lines.push_back({ lines.size() + 1, tooLong ? std::string() : std::string(text), tooLong });
        const size_t breakBytes = input.substr(end).starts_with("\r\n") ? 2 : end < input.size() ? 1 : 0;
        input.remove_prefix(end + breakBytes);
    }
    return lines;
}

void CheckLineReader(std::string_view rest)
{
    if (rest.size() < 2)
        return;
    const size_t maxLineBytes = 1 + static_cast<uint8_t>(rest[0]) % 32;
    uint32_t pieces = static_cast<uint8_t>(rest[1]) | 1u;
    rest.remove_prefix(2);

    CLineReader reader(maxLineBytes);
    std::vector<ReadLine> lines;
    const auto take = [&] {
        while (const std::optional<CLineReader::Line> line = reader.Next())
            lines.push_back({ line->number, std::string(line->text), line->tooLong });
    };
    for (std::string_view left = rest; !left.empty();) {
        pieces = pieces * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(1 + (pieces >> 16) % 9, left.size());
        reader.Feed(left.substr(0, piece));
        left.remove_prefix(piece);
        take();
    }
    reader.End();
    take();
    REQUIRE(lines == LinesOf(rest, maxLineBytes));
}

std::string AsciiUppercase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool SameColor(const std::optional<ColorValue>& a, const std::optional<ColorValue>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->color == b->color && a->alpha == b->alpha));
}

std::optional<ColorValue> HexDigitsColor(std::string_view digits)
{
    if ((digits.size() != 3 && digits.size() != 6 && digits.size() != 8)
        || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return std::nullopt;
    const std::string full = digits.size() == 3
        ? std::string { digits[0], digits[0], digits[1], digits[1], digits[2], digits[2] }
        : std::string(digits);
    const unsigned long value = std::stoul(full.substr(0, 6), nullptr, 16);
    const auto alpha = static_cast<uint8_t>(full.size() == 8 ? std::stoul(full.substr(6), nullptr, 16) : 255);
    return ColorValue { ColorFromRgb(static_cast<uint32_t>(value)), alpha };
}

void CheckColor(std::string_view text)
{
    const std::optional<ColorValue> color = ParseColor(text);
    REQUIRE(SameColor(color, ParseColor(AsciiLowercase(text))) && SameColor(color, ParseColor(AsciiUppercase(text))));
    if (color)
        REQUIRE(SameColor(color, ParseColor(HexColor(color->color, color->alpha))));
    if (text.starts_with('#'))
        if (const std::optional<ColorValue> hex = HexDigitsColor(text.substr(1)))
            REQUIRE(SameColor(color, hex));
    if (const std::optional<Color> named = ColorByName(text))
        REQUIRE(color && color->color == *named && color->alpha == 255);
}

void CheckFaceCache(std::string_view text)
{
    const std::optional<CFaceCache> parsed = CFaceCache::Parse(text);
    if (!parsed)
        return;
    const std::string written = parsed->Serialize();
    const std::optional<CFaceCache> again = CFaceCache::Parse(written);
    REQUIRE(again && again->Serialize() == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        CheckCommandLine(rest);
        break;
    case 1:
        CheckBatchLine(rest);
        break;
    case 2:
        CheckLineReader(rest);
        break;
    case 3:
        CheckColor(rest);
        break;
    case 4:
        CheckFaceCache(rest);
        break;
    }
    return 0;
}
