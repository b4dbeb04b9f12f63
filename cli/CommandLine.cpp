#include "cli/CommandLine.h"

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

} // namespace

std::optional<Color> ParseColor(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = HexValue(text[1 + 2 * i]);
        const int low = HexValue(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return MakeColor(channels[0], channels[1], channels[2]);
}

ParsedCommandLine ParseCommandLine(std::span<const char* const> arguments)
{
    ParsedCommandLine parsed;
    RenderOptions& options = parsed.options;
    bool wantsHelp = false, wantsVersion = false, wantsFonts = false, sawOutput = false, sawStandardInput = false;
    const auto fail = [&](std::string error) {
        if (parsed.error.empty())
            parsed.error = std::move(error);
    };

    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            options.texts.emplace_back(argument);
            continue;
        }
        if (argument == "-") {
            if (sawStandardInput)
                fail("'-' given twice");
            sawStandardInput = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        // The option's value: after '=' (or right after -o), else the next argument.
        std::string_view name = argument;
        std::optional<std::string_view> attached;
        if (argument.starts_with("--")) {
            if (const size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.starts_with("-o") && argument.size() > 2) {
            name = "-o";
            attached = argument.substr(2);
        }
        const auto value = [&]() -> std::optional<std::string_view> {
            if (attached)
                return attached;
            if (i + 1 < arguments.size())
                return std::string_view(arguments[++i]);
            fail(std::string(name) + " needs a value");
            return std::nullopt;
        };
        const auto flag = [&](bool& target) {
            if (attached)
                fail(std::string(name) + " takes no value");
            target = true;
        };
        const auto color = [&](Color& target) {
            if (const auto text = value()) {
                if (const auto parsedColor = ParseColor(*text))
                    target = *parsedColor;
                else
                    fail(std::string(name) + " wants a colour as #RRGGBB, not '" + std::string(*text) + "'");
            }
        };

        if (name == "-o") {
            if (const auto text = value()) {
                options.output = *text;
                sawOutput = true;
            }
        } else if (name == "--text-color") {
            color(options.textColor);
        } else if (name == "--back-color") {
            color(options.backColor);
        } else if (name == "--font") {
            if (const auto text = value())
                options.face = std::string(*text);
        } else if (name == "--bold") {
            flag(options.bold);
        } else if (name == "--list-fonts") {
            flag(wantsFonts);
        } else if (name == "--help" || name == "-h") {
            flag(wantsHelp);
        } else if (name == "--version") {
            flag(wantsVersion);
        } else {
            fail("unknown option '" + std::string(argument) + "'");
        }
    }

    if (wantsHelp) {
        options.action = RenderOptions::Action::Help;
        parsed.error.clear();
        return parsed;
    }
    if (!parsed.error.empty())
        return parsed;
    if (wantsVersion) {
        options.action = RenderOptions::Action::Version;
        return parsed;
    }
    if (wantsFonts) {
        options.action = RenderOptions::Action::ListFonts;
        return parsed;
    }
    options.readStandardInput = sawStandardInput;
    if (sawStandardInput && !options.texts.empty())
        fail("give the text either as TEXT or as '-' (standard input), not both");
    else if (!sawStandardInput && options.texts.empty())
        fail("no text: give TEXT, or '-' to read it from standard input");
    else if (!sawOutput)
        fail("no output file: give -o FILE (.png or .bmp), or -o - for PNG on standard output");
    return parsed;
}

} // namespace kanapix
