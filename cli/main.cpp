// kanapix-render: the picture of the window, made from the command line.
#include "cli/CommandLine.h"
#include "cli/FaceCacheFile.h"
#include "export/FileSystem.h"
#include "export/ImageFormat.h"
#include "export/PngWriter.h"
#include "export/SaveMessages.h"
#include "export/SavePicture.h"
#include "render/CodePoints.h"
#include "render/FallbackFont.h"
#include "render/FontList.h"
#include "render/Generator.h"
#include "render/SourceText.h"
#include "render/TextEncoding.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <unistd.h>

namespace kanapix {

namespace {

constexpr int kExitPicture = 0;
constexpr int kExitNoPicture = 1;
constexpr int kExitUsage = 2;

// More than the longest text that fits, by far; reading stops here.
constexpr size_t kMaxInputBytes = 1 << 20;

constexpr const char* kUsage = "Usage: kanapix-render [options] -o FILE TEXT...\n"
                               "       kanapix-render [options] -o FILE -\n";
constexpr const char* kTryHelp = "Try 'kanapix-render --help'.\n";

constexpr const char* kHelp = R"(Draws a short Japanese text as a kanapix picture: kana in kanapix's own
glyphs, every other character in an installed font, up to three lines, at
most 398 x 72 pixels. The picture is the same as the window makes.

TEXT is UTF-8; several TEXT arguments are joined with spaces. With "-" the
text is read from standard input: a byte-order mark at its start and one
line break at its very end are dropped. Line breaks are LF, CR LF or CR. A
kana followed by a combining sound mark (U+3099, U+309A) is one character.
The text must fit the window's edit box: at most three lines and 128 bytes
in Shift-JIS (a line break counts 2), and only characters that Shift-JIS
has. A NUL is refused, and so are the yen sign and the overline (U+00A5,
U+203E), which Shift-JIS would turn into \ and ~: type the full-width
U+FFE5 and U+FFE3 instead.

Options:
  -o, --output FILE     write the picture to FILE, as PNG or BMP by its
                        extension (.png or .bmp); "-o -" writes PNG to
                        standard output
  --text-color COLOR    colour of the text (default #000000)
  --back-color COLOR    colour of the background (default #FFFFFF)
  --font FACE           font for the characters that have no kana glyph
                        (default: the face the window preselects); a
                        name no installed font has gets a face of its kind,
                        with a warning naming it
  --bold                draw those characters bold
  --list-fonts          print the faces the window offers, one a line
  -h, --help            print this help
  -V, --version         print the version

A COLOR is #RRGGBB, RRGGBB or #RGB in hex digits. Quote it: an unquoted #
starts a comment in the shell.

Which font files the face names resolved to is remembered in
$XDG_CACHE_HOME/kanapix/faces (~/.cache/kanapix/faces), so that later runs
need not start fontconfig; the file may be deleted at any time.

Errors are printed on one line starting with "kanapix-render: ".
Exit status: 0 the picture was written; 1 no picture (the reason is printed)
or a file or standard output could not be written; 2 wrong usage.
)";

// Standard input, less a byte-order mark at its start and one line break at
// its very end.
ReadStatus ReadStandardInput(std::string& text)
{
    if (const ReadStatus status = ReadAll(STDIN_FILENO, kMaxInputBytes, text); status != ReadStatus::Read)
        return status;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    if (text.ends_with('\n'))
        text.pop_back();
    if (text.ends_with('\r'))
        text.pop_back();
    return ReadStatus::Read;
}

// "U+1F600 (😀)"; control characters by their number alone.
std::string NameOf(char32_t c)
{
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
    return IsControl(c) ? std::string(number) : std::string(number) + " (" + CodePointToUtf8(c) + ")";
}

std::string WhyRefused(const SourceTextCheck& check)
{
    using Problem = SourceTextCheck::Problem;
    switch (check.problem) {
    case Problem::NotUtf8:
        return "the text is not UTF-8 (at byte " + std::to_string(check.byteOffset) + ")";
    case Problem::HasNul:
        return "the text holds a NUL (U+0000, at byte " + std::to_string(check.byteOffset) + ")";
    case Problem::NoShiftJisForm:
        if (const char32_t standIn = FullWidthStandIn(check.offender))
            return "the text holds " + NameOf(check.offender) + ", which Shift-JIS would turn into "
                + (check.offender == 0xA5 ? "\\" : "~") + "; type the full-width " + NameOf(standIn) + " instead";
        return "the text holds " + NameOf(check.offender) + ", which Shift-JIS cannot write";
    case Problem::TooManyLines:
        return "the text has " + std::to_string(check.lineCount) + " lines; a picture holds at most "
            + std::to_string(kMaxSourceTextLines);
    case Problem::TooLong:
        return "the text takes " + std::to_string(check.byteCount) + " bytes in Shift-JIS; at most "
            + std::to_string(kMaxSourceTextBytes) + " fit (a line break counts 2)";
    case Problem::None:
        break;
    }
    return {};
}

void Complain(const std::string& what)
{
    std::cerr << "kanapix-render: " << what << '\n';
}

int UsageError(const std::string& what)
{
    Complain(what);
    std::cerr << kTryHelp;
    return kExitUsage;
}

// The sentence of a message of the window, without the lines after it.
std::string_view FirstLine(std::string_view message)
{
    return message.substr(0, message.find('\n'));
}

// 0, or the errno value of a failed write.
int WriteStandardOutput(std::string_view text)
{
    return WriteAll(STDOUT_FILENO, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int PrintOrComplain(std::string_view text)
{
    if (const int error = WriteStandardOutput(text)) {
        Complain(std::string("cannot write to standard output: ") + std::strerror(error));
        return kExitNoPicture;
    }
    return kExitPicture;
}

int Render(const RenderOptions& options)
{
    const bool toStandardOutput = options.output == "-";
    if (!toStandardOutput && !FormatFromFileName(options.output))
        return UsageError(std::string(FirstLine(kMessageUnsupportedFormat)) + " " + options.output
            + ": the name must end in ." + kImageExtensions[0] + " or ." + kImageExtensions[1]);
    if (toStandardOutput && ::isatty(STDOUT_FILENO))
        return UsageError("standard output is a terminal; redirect it, or give -o FILE");

    std::string utf8;
    if (options.readStandardInput) {
        switch (ReadStandardInput(utf8)) {
        case ReadStatus::Read:
            break;
        case ReadStatus::TooLong:
            Complain("the text is far too long: more than " + std::to_string(kMaxInputBytes) + " bytes");
            return kExitNoPicture;
        case ReadStatus::Failed:
            Complain(std::string("cannot read standard input: ") + std::strerror(errno));
            return kExitNoPicture;
        }
    } else {
        for (size_t i = 0; i < options.texts.size(); ++i)
            utf8 += (i == 0 ? "" : " ") + options.texts[i];
    }

    SourceTextCheck source = ToSourceText(utf8);
    if (source.problem != SourceTextCheck::Problem::None) {
        Complain(WhyRefused(source));
        return kExitNoPicture;
    }

    GenerationInput input;
    input.sourceText = std::move(source.sjis);
    input.textColor = options.textColor;
    input.backColor = options.backColor;
    input.bold = options.bold;
    const bool needsFont = NeedsFallbackFont(input.sourceText);
    const std::string cachePath = needsFont ? FaceCachePath() : std::string();
    if (!cachePath.empty())
        StartFaceCache(cachePath);
    if (options.face)
        input.fallbackFace = *options.face;
    else if (needsFont)
        input.fallbackFace = CFallbackFont::DefaultFace();

    const GenerationResult picture = GeneratePicture(input);
    // Asked only when the face was needed, and through the cache like the face itself.
    if (options.face && needsFont && !CFallbackFont::IsInstalledFamily(*options.face)) {
        const std::string used = CFallbackFont(*options.face, options.bold).ResolvedFamily();
        Complain("warning: no installed font is called '" + *options.face + "'; "
            + (used.empty() ? std::string("no installed font draws Japanese") : "used '" + used + "' instead"));
    }
    if (!cachePath.empty())
        StoreFaceCache(cachePath);
    for (const std::string& message : picture.messages)
        Complain(std::string(FirstLine(message)));
    if (picture.canvas.IsNull())
        return kExitNoPicture;

    if (toStandardOutput) {
        const std::vector<uint8_t> png = EncodePng(picture.Picture());
        const int error = png.empty() ? ENOMEM : WriteAll(STDOUT_FILENO, png);
        if (error != 0) {
            Complain(std::string(FirstLine(kMessageSaveFailed)) + " standard output: " + std::strerror(error));
            return kExitNoPicture;
        }
        return kExitPicture;
    }
    const SaveResult saved = SavePicture(picture.Picture(), options.output);
    if (saved.status != SaveStatus::Saved) {
        Complain(std::string(FirstLine(saved.message))
            + (saved.systemError != 0 ? " " + options.output + ": " + std::strerror(saved.systemError) : std::string()));
        return kExitNoPicture;
    }
    return kExitPicture;
}

int Run(int argc, char** argv)
{
    const ParsedCommandLine parsed = ParseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    if (!parsed.error.empty())
        return UsageError(parsed.error);
    const RenderOptions& options = parsed.options;
    switch (options.action) {
    case RenderOptions::Action::Help:
        return PrintOrComplain(std::string(kUsage) + '\n' + kHelp);
    case RenderOptions::Action::Version:
        return PrintOrComplain("kanapix-render " KANAPIX_VERSION "\n");
    case RenderOptions::Action::ListFonts: {
        std::string list;
        for (const std::string& face : ListFallbackFaces())
            list += face + '\n';
        return PrintOrComplain(list);
    }
    case RenderOptions::Action::Render:
        break;
    }
    return Render(options);
}

} // namespace

} // namespace kanapix

int main(int argc, char** argv)
{
    // A reader that goes away must end in a message, not in SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return kanapix::Run(argc, argv);
    } catch (const std::exception& e) {
        kanapix::Complain(e.what());
        return kanapix::kExitNoPicture;
    }
}
