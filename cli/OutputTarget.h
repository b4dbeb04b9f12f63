#pragma once

// OutputTarget: where a picture of the command line goes, and in which
// format, decided once before anything is drawn; and the one way there.
//
//     const Expected<OutputTarget, std::string> target = ChooseOutput(options.output, options);
//     ... encode the picture in target->format ...
//     if (const Saved<> sent = Deliver(*target, bytes, fileSystem); !sent)
//         Complain(SaveFailure(sent.error(), *target));

#include "cli/CommandLine.h"
#include "export/FileSystem.h"
#include "export/ImageFormat.h"
#include "export/SaveError.h"
#include "render/base/Expected.h"

#include <cstdint>
#include <span>
#include <string>

namespace kanapix {

struct OutputTarget {
    bool standardOutput { false };
    std::string path; // the file's name; "-" for standard output
    ImageFormat format { ImageFormat::Png };
};

// -o's OUTPUT: "-" is standard output, PNG unless --format says otherwise;
// any other name is a file (ChooseOutputFile).
Expected<OutputTarget, std::string> ChooseOutput(const std::string& output, const RenderOptions& options);

// A file's target: the format --format gives, else the name's extension;
// or, in words, why the options cannot write it (an extension other than
// .png or .bmp, or transparency or a translucent colour in a BMP). A batch
// line's OUTPUT is always a file, "-" too.
Expected<OutputTarget, std::string> ChooseOutputFile(const std::string& path, const RenderOptions& options);

// The encoded picture written where the target says: standard output as it
// stands, a file through WriteOutputFile.
Saved<> Deliver(const OutputTarget& target, std::span<const uint8_t> bytes, CFileSystem& fileSystem);

// The line for standard error of a delivery that failed.
std::string SaveFailure(const SaveError& error, const OutputTarget& target);

} // namespace kanapix
