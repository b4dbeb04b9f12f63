// kanapix-render's work, from its arguments to its exit status.
#include "cli/RenderCommand.h"

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/OutputTarget.h"
#include "cli/PictureMaker.h"
#include "cli/Translation.h"
#include "export/FileSystem.h"
#include "export/SavePicture.h"
#include "render/fonts/FontList.h"
#include "render/text/TextEncoding.h"

#include <cerrno>
#include <iostream>
#include <unistd.h>

namespace kanapix {

namespace {

// More than the longest text that fits, by far; reading stops here.
constexpr size_t kMaxInputBytes = 1 << 20;

// N_ only marks the text for translation, as a constant is fixed before the locale is known; _()
// looks it up where it is printed.
constexpr const char* kUsage = N_("Usage: kanapix-render [options] -o FILE TEXT...\n"
                                  "       kanapix-render [options] -o FILE -\n"
                                  "       kanapix-render [options] --batch FILE\n");
constexpr const char* kTryHelp = N_("Try 'kanapix-render --help'.\n");

constexpr const char* kHelp = N_(R"(Draws a short Japanese text as a kanapix picture: kana in kanapix's own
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
                        standard output, which must not be a terminal
  --format FORMAT       png or bmp, whatever FILE's name says (so that
                        "-o -" can write BMP, and a name needs no extension)
  --text-color COLOR    colour of the text (default #000000)
  --back-color COLOR    colour of the background (default #FFFFFF)
  --font FACE           font for the characters that have no kana glyph
                        (default: the face the window preselects); a
                        name no installed font has gets a face of its kind,
                        with a warning naming it
  --bold                draw those characters bold
  --scale N             make every pixel an N x N block, 1 to 8 (default 1);
                        the layout and its limits stay those of 1 x
  --margin PX           a border of PX output pixels of background on
                        every side, 0 to 64 (default 0)
  --transparent         a transparent background (PNG only): the text's
                        edges keep their share of it as their opacity
  --batch FILE          one picture per line of FILE ("-": standard input),
                        each line OUTPUT, a tab, then TEXT; every other
                        option applies to each picture
  --list-fonts          print the faces the window offers, one a line
  -h, --help            print this help
  -V, --version         print the version

In a batch, TEXT writes a line break as \n, a tab as \t and a backslash as
\\; empty lines are skipped. With --batch, give no TEXT, "-" or -o. A line
that gives no picture is reported as FILE:LINE: (-:LINE: for standard
input) and the batch goes on.

A COLOR is #RRGGBB, RRGGBB, #RGB or #RRGGBBAA in hex digits, a CSS colour
name (red, navy, ...) or transparent. An alpha AA below FF makes the colour
translucent in a PNG; a BMP takes opaque colours only. Quote a COLOR: an
unquoted # starts a comment in the shell.

Which font files the face names resolved to is remembered in
$XDG_CACHE_HOME/kanapix/faces (~/.cache/kanapix/faces), so that later runs
need not start fontconfig; the file may be deleted at any time.

Errors are printed on one line starting with "kanapix-render: ".
Exit status: 0 the picture was written (in a batch: every picture); 1 no
picture (the reason is printed) or a file or standard output could not be
written; 2 wrong usage.
)");

// Standard input, as the text it gives.
Expected<void, ReadError> ReadStandardInput(std::string& text, CFileSystem& fileSystem)
{
    // A failed read returns before the trimming below, so the caller must not use text then.
    if (Expected<void, ReadError> read = ReadAll(STDIN_FILENO, kMaxInputBytes, text, fileSystem); !read)
        return read;
    // StandardInputText works on its own copy, so its argument may be a view of the very string
    // that is assigned.
    text = StandardInputText(text);
    return {};
}

// Returns the exit status so that a caller can report and leave in one statement. The hint goes
// out after Complain's line, without the program's name, and brings its own line break.
int UsageError(const std::string& what)
{
    Complain(what);
    std::cerr << _(kTryHelp);
    return kExitUsage;
}

// Shared by the actions that only print. A failed write counts as exit status 1, not 2, since the
// arguments were right: --help sent to a full disk ends that way.
int PrintOrComplain(std::string_view text, CFileSystem& fileSystem)
{
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (const Saved<> written = WriteAll(STDOUT_FILENO, bytes, fileSystem); !written) {
        Complain(Fill(_("cannot write to standard output: %1"), { SystemErrorText(written.error().systemError) }));
        return kExitNoPicture;
    }
    return kExitPicture;
}

int Render(const RenderOptions& options, CFileSystem& fileSystem)
{
    // Both checks on the target come before standard input is read, so that wrong usage is
    // reported at once rather than after waiting for text that could not be delivered.
    const Expected<OutputTarget, std::string> target = ChooseOutput(options.output, options);
    if (!target)
        return UsageError(target.error());
    if (target->standardOutput && fileSystem.IsTerminal(STDOUT_FILENO))
        return UsageError(_("standard output is a terminal; redirect it, or give -o FILE"));

    std::string utf8;
    if (options.readStandardInput) {
        if (const Expected<void, ReadError> read = ReadStandardInput(utf8, fileSystem); !read) {
            // A read fails in two ways: tooLong means that the limit was passed, and there is no
            // system error to quote; otherwise systemError says why.
            Complain(read.error().tooLong
                    ? Fill(_("the text is far too long: more than %1 bytes"), { std::to_string(kMaxInputBytes) })
                    : Fill(_("cannot read standard input: %1"), { SystemErrorText(read.error().systemError) }));
            return kExitNoPicture;
        }
    } else {
        // The space goes before each argument but the first, so "a" and "b" give "a b", and an
        // empty argument between them still adds its own space.
        for (size_t i = 0; i < options.texts.size(); ++i)
            utf8 += (i == 0 ? "" : " ") + options.texts[i];
    }

    // The maker keeps a reference to options, which must outlive it.
    CPictureMaker maker(options);
    std::vector<std::string> problems;
    bool written = false;
    // An invalid picture skips encoding and delivery, so nothing is written to the target and
    // written stays false; Make has already put the reasons in problems.
    if (const CRgbaPicture picture = maker.Make(utf8, problems); picture.IsValid()) {
        const Saved<std::vector<uint8_t>> bytes = EncodePicture(picture, target->format);
        // An encoding error is passed on as if the delivery had failed, so SaveFailure words both
        // and nothing is sent without bytes.
        const Saved<> sent = bytes ? Deliver(*target, *bytes, fileSystem) : Unexpected(bytes.error());
        if (!sent)
            problems.push_back(SaveFailure(sent.error(), *target));
        written = sent.has_value();
    }
    // Called whether or not a picture was written, so font lookups already made are kept even when
    // the save failed.
    maker.Finish();
    for (const std::string& problem : problems)
        Complain(problem);
    // Decided by the delivery, not by problems being empty: a picture written with a font warning
    // still gives status 0.
    return written ? kExitPicture : kExitNoPicture;
}

} // namespace

std::string StandardInputText(std::string_view bytes)
{
    std::string text(bytes);
    if (text.starts_with(kUtf8ByteOrderMark))
        text.erase(0, kUtf8ByteOrderMark.size());
    // LF is taken off before CR, so that CR LF goes as one break; the other way round, "a\r\n"
    // would keep its CR. Each test removes one character at most: "a\n\n" becomes "a\n", and
    // breaks inside the text stay.
    if (text.ends_with('\n'))
        text.pop_back();
    if (text.ends_with('\r'))
        text.pop_back();
    return text;
}

int RunRenderCommand(std::span<const char* const> arguments, CFileSystem& fileSystem)
{
    const Expected<RenderOptions, std::string> parsed = ParseCommandLine(arguments);
    if (!parsed)
        return UsageError(parsed.error());
    // Refers into parsed, which lives until this function returns, so the references that Render
    // and its maker hold stay valid.
    const RenderOptions& options = *parsed;
    switch (options.action) {
    case RenderOptions::Action::Help:
        // The usage text already ends in a line break, so the extra one leaves a blank line before
        // the help.
        return PrintOrComplain(std::string(_(kUsage)) + '\n' + _(kHelp), fileSystem);
    case RenderOptions::Action::Version:
        // KANAPIX_VERSION has to be a string literal: the compiler joins it with its neighbours.
        return PrintOrComplain("kanapix-render " KANAPIX_VERSION "\n", fileSystem);
    case RenderOptions::Action::ListFonts: {
        const std::vector<std::string> faces = ListFallbackFaces();
        // No faces is a failure with status 1, not an empty list with status 0, so a script can
        // tell.
        if (faces.empty()) {
            Complain(_("no installed font draws Japanese; install one, such as fonts-ipafont-gothic"));
            return kExitNoPicture;
        }
        // Gathered first and written in one call, so that a failed write is reported once.
        std::string list;
        for (const std::string& face : faces)
            list += face + '\n';
        return PrintOrComplain(list, fileSystem);
    }
    case RenderOptions::Action::Render:
        break;
    }
    // The choice of one target and the terminal check belong to Render, so a batch does not pass
    // through them here.
    return options.batch ? RunBatch(options, fileSystem) : Render(options, fileSystem);
}

} // namespace kanapix
