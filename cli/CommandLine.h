#pragma once

#include "export/ImageFormat.h"
#include "render/base/Expected.h"
#include "render/canvas/Color.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

struct RenderOptions {
    enum class Action { Render, Help, Version, ListFonts };
    Action action { Action::Render };
    std::string output; // -o: a file name, or "-" for standard output
    std::vector<std::string> texts; // the TEXT arguments
    bool readStandardInput { false }; // "-" was given instead
    Color textColor { kBlack };
    Color backColor { kWhite };
    uint8_t textAlpha { 255 }; // from #RRGGBBAA; 255 opaque
    uint8_t backAlpha { 255 };
    std::optional<std::string> face; // --font
    bool bold { false };
    int scale { 1 }; // --scale, kMinOutputScale to kMaxOutputScale
    int margin { 0 }; // --margin, in output pixels
    bool transparent { false };
    std::optional<ImageFormat> format; // --format; otherwise the output's extension decides
    std::optional<std::string> batch; // --batch: a file of pictures, or "-" for standard input
};

// Reads the arguments after the program's name. --help wins over everything
// else, then --version and --list-fonts; otherwise TEXT or "-", and -o, are
// required, unless --batch is given, which takes the place of all three.
// Options may come before or after TEXT; "--" ends them. An option given
// twice takes its last value. The error is a usage error, one line.
Expected<RenderOptions, std::string> ParseCommandLine(std::span<const char* const> arguments);

struct ColorValue {
    Color color { kBlack };
    uint8_t alpha { 255 };
};

// "#RRGGBB", "RRGGBB", "#RGB", "#RRGGBBAA" (hex digits in either case), a
// CSS colour name ("navy"), or "transparent" (white with an alpha of 0);
// nothing else.
std::optional<ColorValue> ParseColor(std::string_view text);

} // namespace kanapix
