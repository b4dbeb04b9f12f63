#include "cli/CommandLine.h"

#include "cli/ColorNames.h"
#include "cli/Translation.h"
#include "render/picture/OutputPicture.h"
#include "render/text/TextEncoding.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

namespace kanapix {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An option with a value; given twice, the last value counts.
CLI::Option* AddValue(CLI::App& app, const std::string& names, std::string& target, const std::string& valueName)
{
    return app.add_option(names, target)->type_name(valueName)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// A flag that takes no value, not even "--bold=yes".
CLI::Option* AddFlag(CLI::App& app, const std::string& names, bool& target)
{
    return app.add_flag(names, target)->disable_flag_override();
}

// An option whose value is a colour; a value that is none is a usage error.
CLI::Option* AddColor(CLI::App& app, const std::string& name, Color& target, uint8_t& alpha)
{
    return app.add_option_function<std::string>(name, [&target, &alpha, name](const std::string& text) {
                  const std::optional<ColorValue> color = ParseColor(text);
                  if (!color)
                      throw CLI::ValidationError(
                          Fill(_("%1 wants a colour as #RRGGBB, RRGGBB, #RGB, #RRGGBBAA or a CSS name, not '%2'"), { name, text }));
                  target = color->color;
                  alpha = color->alpha;
              })
        ->type_name("COLOR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// An option whose value is a whole number from low to high, in decimal
// digits alone: "2.5", "+3" and " 3" are refused, not rounded or trimmed.
// refusal (untranslated) words it with %1 low, %2 high and %3 the value given.
CLI::Option* AddNumber(CLI::App& app, const std::string& name, int& target, int low, int high, const char* refusal)
{
    return app.add_option_function<std::string>(name, [&target, name, low, high, refusal](const std::string& text) {
                  // At most four digits, so that the value cannot overflow.
                  int value = 0;
                  bool digits = !text.empty() && text.size() <= 4;
                  for (size_t i = 0; digits && i < text.size(); ++i) {
                      digits = text[i] >= '0' && text[i] <= '9';
                      value = value * 10 + (text[i] - '0');
                  }
                  if (!digits || value < low || value > high)
                      throw CLI::ValidationError(Fill(_(refusal), { std::to_string(low), std::to_string(high), text }));
                  target = value;
              })
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// CLI11's words for a missing or unwanted value, in the words of the help:
// "--output: 1 required TEXT missing" names the option by its long name.
std::string Reworded(const CLI::App& app, const CLI::ParseError& error)
{
    const std::string what = error.what();
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional())
            continue;
        const std::string name = option->get_name();
        std::string names = option->get_name(false, true);
        std::replace(names.begin(), names.end(), ',', '/');
        if (what.starts_with(name + ": ") && what.find(" required ") != std::string::npos && what.ends_with(" missing"))
            return Fill(_("%1 needs a value"), { names });
        if (what.find("disallowed flag override") != std::string::npos && what.starts_with(option->get_single_name() + " "))
            return Fill(_("%1 takes no value"), { names });
    }
    return what;
}

} // namespace

std::optional<ColorValue> ParseColor(std::string_view text)
{
    // Its colour only shows in the text's softened edges, worked out against
    // the text colour: white, the usual background's, not CSS's black, which
    // would be the usual text's.
    if (AsciiLowercase(text) == "transparent")
        return ColorValue { kWhite, 0 };
    if (const std::optional<Color> named = ColorByName(text))
        return ColorValue { *named, 255 };
    if (text.starts_with('#'))
        text.remove_prefix(1);
    else if (text.size() != 6)
        return std::nullopt; // a bare RGB would read as a name
    if (text.size() != 6 && text.size() != 3 && text.size() != 8)
        return std::nullopt;
    // Two digits a channel, or one written twice (#RGB).
    const size_t digits = text.size() == 3 ? 1 : 2;
    uint8_t channels[4] = { 0, 0, 0, 255 };
    for (size_t i = 0; i < text.size() / digits; ++i) {
        const int high = HexValue(text[i * digits]);
        const int low = HexValue(text[i * digits + digits - 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return ColorValue { MakeColor(channels[0], channels[1], channels[2]), channels[3] };
}

namespace {

// What the arguments asked for besides the options themselves.
struct Asked {
    bool help { false };
    bool version { false };
    bool fonts { false };
    std::optional<std::string> face;
    std::optional<std::string> batch;
    bool output { false };
    std::vector<std::string> extras; // unknown options, and the "--" that ended the options
};

// The options as CLI11 reads them into options and asked; a usage error, in
// the program's words, or empty. --help wins even over a mistake after it.
std::string ReadArguments(std::span<const char* const> arguments, RenderOptions& options, Asked& asked)
{
    // The help is RenderCommand's own text; every option listed there is set up here.
    CLI::App app;
    app.set_help_flag();
    app.allow_extras(); // unknown options are named later, in the program's words
    CLI::Option* output = AddValue(app, "-o,--output", options.output, "FILE");
    AddColor(app, "--text-color", options.textColor, options.textAlpha);
    AddColor(app, "--back-color", options.backColor, options.backAlpha);
    std::string face, batch;
    CLI::Option* font = AddValue(app, "--font", face, "FACE");
    AddFlag(app, "--bold", options.bold);
    AddNumber(app, "--scale", options.scale, kMinOutputScale, kMaxOutputScale,
        N_("--scale wants a whole number from %1 to %2, not '%3'"));
    AddNumber(app, "--margin", options.margin, 0, kMaxOutputMargin,
        N_("--margin wants a whole number of pixels from %1 to %2, not '%3'"));
    AddFlag(app, "--transparent", options.transparent);
    app.add_option_function<std::string>("--format", [&options](const std::string& text) {
           options.format = FormatFromExtension(text);
           if (!options.format)
               throw CLI::ValidationError(Fill(_("--format wants png or bmp, not '%1'"), { text }));
       })
        ->type_name("FORMAT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* batchOption = AddValue(app, "--batch", batch, "FILE");
    AddFlag(app, "--list-fonts", asked.fonts);
    CLI::Option* help = AddFlag(app, "-h,--help", asked.help);
    AddFlag(app, "-V,--version", asked.version);
    app.add_option("TEXT", options.texts);

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    std::string error;
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& parseError) {
        error = Reworded(app, parseError);
    }
    asked.help = asked.help || help->count() != 0;
    if (asked.help)
        return {};
    if (font->count() != 0)
        asked.face = face;
    if (batchOption->count() != 0)
        asked.batch = batch;
    asked.output = output->count() != 0;
    asked.extras = app.remaining();
    return error;
}

// Why options that parsed make no sense together; empty when they do.
std::string CombinationProblem(RenderOptions& options, const Asked& asked)
{
    // The text's share of each pixel is read back from its colour: in the
    // background's colour the text would vanish, and the picture with it.
    if (options.textColor == options.backColor && (options.transparent || options.textAlpha != options.backAlpha)) {
        char color[8];
        std::snprintf(color, sizeof color, "#%02X%02X%02X", RedOf(options.textColor), GreenOf(options.textColor),
            BlueOf(options.textColor));
        return Fill(options.transparent
                ? _("--transparent needs a text colour other than the background's; both are %1")
                : _("a translucent colour needs a text colour other than the background's; both are %1"),
            { color });
    }
    // See-through letters show only against a background that can be seen.
    if (options.textAlpha == 0 && (options.transparent || options.backAlpha == 0))
        return _("fully transparent text on a transparent background leaves nothing to see; give the text or the background some opacity");
    if (asked.batch) {
        // Each line names its file and its text; one more of either would be a guess.
        if (!options.texts.empty())
            return _("--batch takes the texts from its lines; give no TEXT or '-' with it");
        if (asked.output)
            return _("--batch takes the output files from its lines; give no -o with it");
        return {};
    }
    // "-" stands for standard input among the TEXT arguments.
    const auto standardInput = std::count(options.texts.begin(), options.texts.end(), "-");
    std::erase(options.texts, "-");
    options.readStandardInput = standardInput != 0;
    if (standardInput > 1)
        return _("'-' given twice");
    if (standardInput != 0 && !options.texts.empty())
        return _("give the text either as TEXT or as '-' (standard input), not both");
    if (standardInput == 0 && options.texts.empty())
        return _("no text: give TEXT, or '-' to read it from standard input");
    if (!asked.output)
        return _("no output file: give -o FILE (.png or .bmp), or -o - for PNG on standard output");
    return {};
}

} // namespace

Expected<RenderOptions, std::string> ParseCommandLine(std::span<const char* const> arguments)
{
    RenderOptions options;
    Asked asked;
    if (std::string error = ReadArguments(arguments, options, asked); !error.empty())
        return Unexpected(std::move(error));
    if (asked.help) {
        options.action = RenderOptions::Action::Help;
        return options;
    }
    for (const std::string& extra : asked.extras) {
        if (extra != "--") // the first "--", which ended the options
            return Unexpected(Fill(_("unknown option '%1'"), { extra }));
    }
    if (asked.version) {
        options.action = RenderOptions::Action::Version;
        return options;
    }
    if (asked.fonts) {
        options.action = RenderOptions::Action::ListFonts;
        return options;
    }
    options.face = asked.face;
    options.batch = asked.batch;
    if (std::string error = CombinationProblem(options, asked); !error.empty())
        return Unexpected(std::move(error));
    return options;
}

} // namespace kanapix
