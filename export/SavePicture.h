#pragma once

#include "render/OutputPicture.h"
#include "render/Picture.h"

#include <string>

namespace kanapix {

class CFileSystem;

enum class SaveStatus { Saved, UnsupportedFormat, BmpNotTransparent, WriteFailed };

struct SaveResult {
    SaveStatus status { SaveStatus::WriteFailed };
    std::string message; // what to tell the user; empty when saved
    int systemError { 0 }; // the errno value behind WriteFailed, for a command line to name
};

// Writes the picture to path as PNG or BMP by the path's extension; a
// picture that is not opaque only as PNG. An existing file is replaced
// only once the new one is completely on disk; after any failure it is as it was.
SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path);
// The picture as it is: opaque, 1 x, no margin.
SaveResult SavePicture(const CPicture& picture, const std::string& path);

// The same, with every file system call going through fileSystem (for tests
// that make a write fail).
SaveResult SavePicture(const CRgbaPicture& picture, const std::string& path, CFileSystem& fileSystem);
SaveResult SavePicture(const CPicture& picture, const std::string& path, CFileSystem& fileSystem);

} // namespace kanapix
