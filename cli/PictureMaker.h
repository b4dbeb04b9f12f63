#pragma once

// PictureMaker: text to a prepared picture and on to its file, for one
// picture or a batch, with what went wrong as lines for standard error.
//
//     CPictureMaker maker(options);
//     std::vector<std::string> problems;
//     if (maker.Save(utf8, "a.png", problems)) ...
//     maker.Finish();

#include "cli/CommandLine.h"
#include "export/FileSystem.h"
#include "render/Expected.h"
#include "render/OutputPicture.h"

#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

// One line on standard error, after the program's name, whatever the values
// it echoes hold.
void Complain(const std::string& what);

// The format the options write path in; or, in words, why they cannot (an
// extension other than .png or .bmp, or transparency or a translucent
// colour in a BMP).
Expected<ImageFormat, std::string> CheckOutputFile(const std::string& path, const RenderOptions& options);

struct SaveError;

// The line for standard error of a save to path ("-": standard output) that failed.
std::string SaveFailure(const SaveError& error, const std::string& path);

class CPictureMaker {
public:
    // Files are written through fileSystem.
    explicit CPictureMaker(const RenderOptions& options, CFileSystem& fileSystem = CFileSystem::System());

    // The picture of utf8 with the options' colours, face, scale, margin and
    // transparency; invalid, with the reasons added to problems, when the
    // text gives none. Messages of the layout that still leave a picture are
    // added too. The face cache is read at the first text that needs a font.
    CRgbaPicture Make(std::string_view utf8, std::vector<std::string>& problems);

    // Make, then the picture written to path; false, with the reasons added
    // to problems, when no file was written. The caller has checked path
    // with CheckOutputFile, whose words say more than a refused save's.
    bool Save(std::string_view utf8, const std::string& path, std::vector<std::string>& problems);

    // Keeps the face cache when something new was looked up; at most once a run.
    void Finish();

private:
    const RenderOptions& m_options;
    CFileSystem& m_fileSystem;
    bool m_cacheStarted { false };
    std::string m_cachePath;
    bool m_faceChecked { false };
};

} // namespace kanapix
