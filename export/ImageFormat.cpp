#include "export/ImageFormat.h"

#include <string>

namespace kanapix {

std::optional<ImageFormat> FormatFromFileName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (extension == kImageExtensions[static_cast<int>(ImageFormat::Png)])
        return ImageFormat::Png;
    if (extension == kImageExtensions[static_cast<int>(ImageFormat::Bmp)])
        return ImageFormat::Bmp;
    return std::nullopt;
}

} // namespace kanapix
