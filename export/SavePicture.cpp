#include "export/SavePicture.h"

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

EncodedFile EncodeFile(const CRgbaPicture& picture, const std::string& path, std::optional<ImageFormat> chosen)
{
    const std::optional<ImageFormat> format = chosen ? chosen : FormatFromFileName(path);
    if (!format)
        return { { SaveStatus::UnsupportedFormat, kMessageUnsupportedFormat }, {} };
    if (*format == ImageFormat::Bmp && picture.IsValid() && !picture.IsOpaque())
        return { { SaveStatus::BmpNotTransparent, kMessageBmpNotTransparent }, {} };
    EncodedFile file { { SaveStatus::Saved, {} }, *format == ImageFormat::Png ? EncodePng(picture) : EncodeBmp(picture) };
    if (file.bytes.empty())
        file.refused = { SaveStatus::WriteFailed, kMessageSaveFailed, EINVAL };
    return file;
}

SaveResult WriteEncodedFile(const EncodedFile& file, const std::string& path, CFileSystem& fileSystem, FifoReader fifo)
{
    if (file.refused.status != SaveStatus::Saved)
        return file.refused;
    const WriteOutcome written = WriteOutputFile(path, file.bytes, fileSystem, 0666, fifo);
    if (!written.Ok())
        return { SaveStatus::WriteFailed, kMessageSaveFailed, written.error, written.refused };
    return { SaveStatus::Saved, {} };
}

SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path, CFileSystem& fileSystem, FifoReader fifo)
{
    return WriteEncodedFile(EncodeFile(picture, path), path, fileSystem, fifo);
}

} // namespace kanapix
