/*
 * Maps a file name or a bare extension to an image format, with no value for anything else.
 */
#include "export/ImageFormat.h"

#include "render/text/TextEncoding.h"

#include <string>

namespace kanapix {

std::optional<ImageFormat> FormatFromFileName(std::string_view path)
{
    // Cutting at the last slash first keeps a dot in a folder name out of it: "x.png/y" has no
    // extension.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    // "a." passes an empty extension, which matches no format.
    return FormatFromExtension(name.substr(dot + 1));
}

std::optional<ImageFormat> FormatFromExtension(std::string_view extension)
{
    const std::string lower = AsciiLowercase(extension);
    if (lower == kImageExtensions[static_cast<int>(ImageFormat::Png)])
        return ImageFormat::Png;
    if (lower == kImageExtensions[static_cast<int>(ImageFormat::Bmp)])
        return ImageFormat::Bmp;
    return std::nullopt;
}

} // namespace kanapix
