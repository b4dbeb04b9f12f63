#pragma once

#include <optional>
#include <string_view>

namespace kanapix {

enum class ImageFormat { Png, Bmp };

// The extensions FormatFromFileName takes, in the order of ImageFormat.
inline constexpr const char* kImageExtensions[] = { "png", "bmp" };

// The format a file name asks for: the text after the last '.' of its final
// component, lower-cased in ASCII letters only, must be exactly "png" or "bmp".
std::optional<ImageFormat> FormatFromFileName(std::string_view path);
// The format an extension (without its dot) names, in either case of ASCII.
std::optional<ImageFormat> FormatFromExtension(std::string_view extension);

} // namespace kanapix
