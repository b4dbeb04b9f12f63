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
    const std::optional<ImageFormat> byName = chosen ? std::nullopt : FormatFromFileName(path);
    if (!chosen && !byName)
        return { { SaveStatus::UnsupportedFormat, kMessageUnsupportedFormat }, {} };
    const ImageFormat format = chosen ? *chosen : *byName;
    if (format == ImageFormat::Bmp && picture.IsValid() && !picture.IsOpaque())
        return { { SaveStatus::BmpNotTransparent, kMessageBmpNotTransparent }, {} };
    std::vector<uint8_t> bytes = format == ImageFormat::Png ? EncodePng(picture) : EncodeBmp(picture);
    if (bytes.empty())
        return { { SaveStatus::WriteFailed, kMessageSaveFailed, EINVAL }, {} };
    return { { SaveStatus::Saved, {} }, std::move(bytes) };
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
