#include "export/SavePicture.h"

#include "export/AtomicFile.h"
#include "export/BmpWriter.h"
#include "export/ImageFormat.h"
#include "export/PngWriter.h"
#include "export/SaveMessages.h"

#include <cerrno>

namespace kanapix {

SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path)
{
    return SavePicture(picture, path, CFileSystem::System());
}

SaveResult SavePicture(const CPicture& picture, const std::string& path)
{
    return SavePicture(PrepareOutput(picture, {}), path, CFileSystem::System());
}

SaveResult SavePicture(const CPicture& picture, const std::string& path, CFileSystem& fileSystem)
{
    return SavePicture(PrepareOutput(picture, {}), path, fileSystem);
}

SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path, CFileSystem& fileSystem)
{
    const std::optional<ImageFormat> format = FormatFromFileName(path);
    if (!format)
        return { SaveStatus::UnsupportedFormat, kMessageUnsupportedFormat };
    if (*format == ImageFormat::Bmp && picture.IsValid() && !picture.IsOpaque())
        return { SaveStatus::BmpNotTransparent, kMessageBmpNotTransparent };
    const std::vector<uint8_t> file
        = *format == ImageFormat::Png ? EncodePng(picture) : EncodeBmp(picture);
    if (file.empty())
        return { SaveStatus::WriteFailed, kMessageSaveFailed, EINVAL };
    if (const int error = WriteFileAtomically(path, file, fileSystem))
        return { SaveStatus::WriteFailed, kMessageSaveFailed, error };
    return { SaveStatus::Saved, {} };
}

} // namespace kanapix
