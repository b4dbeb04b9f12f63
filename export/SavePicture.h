#pragma once

// SavePicture: a picture to PNG or BMP bytes, and on to a file.
//
//     if (const Saved<> saved = SavePicture(picture, "a.png"); !saved)
//         ... say why, from saved.error()
//
// The command line's batch encodes on other threads and writes in order:
// FormatForPath and EncodePicture there, WriteOutputFile here.

#include "export/AtomicFile.h"
#include "export/ImageFormat.h"
#include "export/SaveError.h"
#include "render/picture/OutputPicture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kanapix {

// The format of a file written to path: chosen, when given; else by the
// name's extension, and NoFormat when it names neither.
Saved<ImageFormat> FormatForPath(const std::string& path, std::optional<ImageFormat> chosen = std::nullopt);

// The bytes of the picture (a valid one) as a file in format: NotOpaque for a
// BMP of a picture that is not opaque. Touches no file; safe on any thread.
Saved<std::vector<uint8_t>> EncodePicture(const CRgbaPicture& picture, ImageFormat format);

struct SaveOptions {
    std::optional<ImageFormat> format {}; // else the extension decides
    FifoReader fifo { FifoReader::Wait };
    CFileSystem* fileSystem { nullptr }; // the system's when null; tests make calls fail through their own
};

// Writes the picture to path in the format FormatForPath gives. An existing
// file is replaced only once the new one is completely on disk; after any
// failure it is as it was. A character device or a FIFO is written to as a
// stream, never replaced (WriteOutputFile).
Saved<> SavePicture(const CRgbaPicture& picture, const std::string& path, const SaveOptions& options = {});

} // namespace kanapix
