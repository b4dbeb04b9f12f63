/*
 * Chooses a format, encodes the picture in memory and only then hands the bytes to
 * WriteOutputFile. A failure in either of the first two steps is passed on as it is, before path
 * is touched.
 */
#include "export/SavePicture.h"

#include "export/BmpWriter.h"
#include "export/PngWriter.h"

namespace kanapix {

Saved<ImageFormat> FormatForPath(const std::string& path, std::optional<ImageFormat> chosen)
{
    if (chosen)
        return *chosen;
    // The name is consulted only when no format was chosen, so a chosen format wins over a
    // contradicting extension.
    if (const std::optional<ImageFormat> byName = FormatFromFileName(path))
        return *byName;
    return Unexpected(SaveError { SaveError::Kind::NoFormat });
}

Saved<std::vector<uint8_t>> EncodePicture(const CRgbaPicture& picture, ImageFormat format)
{
    // Every format other than Png goes to the BMP writer, so a new ImageFormat value needs its own
    // case here.
    return format == ImageFormat::Png ? EncodePng(picture) : EncodeBmp(picture);
}

Saved<> SavePicture(const CRgbaPicture& picture, const std::string& path, const SaveOptions& options)
{
    const Saved<ImageFormat> format = FormatForPath(path, options.format);
    if (!format)
        return Unexpected(format.error());
    const Saved<std::vector<uint8_t>> bytes = EncodePicture(picture, *format);
    if (!bytes)
        return Unexpected(bytes.error());
    return WriteOutputFile(path, *bytes, options.fileSystem ? *options.fileSystem : CFileSystem::System(), 0666, options.fifo);
}

} // namespace kanapix
