#pragma once

#include "export/AtomicFile.h"
#include "export/ImageFormat.h"
#include "render/OutputPicture.h"
#include "render/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kanapix {

class CFileSystem;

enum class SaveStatus { Saved, UnsupportedFormat, BmpNotTransparent, WriteFailed };

struct SaveResult {
    SaveStatus status { SaveStatus::WriteFailed };
    std::string message; // what to tell the user; empty when saved
    int systemError { 0 }; // the errno value behind WriteFailed, for a command line to name
    NotAFile notAFile { NotAFile::None }; // or what stood at the path instead of a file
};

// Writes the picture to path as PNG or BMP by the path's extension; a
// picture that is not opaque only as PNG. An existing file is replaced
// only once the new one is completely on disk; after any failure it is as it
// was. A character device or a FIFO is written to as a stream, never
// replaced (WriteOutputFile).
SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path);
// The picture as it is: opaque, 1 x, no margin.
SaveResult SavePicture(const CPicture& picture, const std::string& path);

// The same, with every file system call going through fileSystem (for tests
// that make a write fail).
SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path, CFileSystem& fileSystem,
    FifoReader fifo = FifoReader::Wait);
SaveResult SavePicture(const CPicture& picture, const std::string& path, CFileSystem& fileSystem);

// SavePicture in two steps, so that pictures can be encoded on other threads
// while files are written in the order they were asked for.
struct EncodedFile {
    SaveResult refused; // status Saved when bytes hold the file
    std::vector<uint8_t> bytes;
};
// The bytes of the file that path names, in format when one is given (the
// name's extension chooses otherwise); touches no file, safe on any thread.
EncodedFile EncodeFile(const CRgbaPicture& picture, const std::string& path, std::optional<ImageFormat> format = std::nullopt);
// Writes what EncodeFile made, or gives back why it made nothing.
SaveResult WriteEncodedFile(const EncodedFile& file, const std::string& path, CFileSystem& fileSystem,
    FifoReader fifo = FifoReader::Wait);

} // namespace kanapix
