#pragma once

// PictureMaker: text to a prepared picture, for one picture or a batch,
// with what went wrong as lines for standard error.
//
//     CPictureMaker maker(options);
//     std::vector<std::string> problems;
//     const CRgbaPicture picture = maker.Make(utf8, problems);
//     ...
//     maker.Finish();

#include "cli/CommandLine.h"
#include "render/picture/OutputPicture.h"

#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

// One line on standard error, after the program's name, whatever the values
// it echoes hold.
void Complain(const std::string& what);

class CPictureMaker {
public:
    explicit CPictureMaker(const RenderOptions& options);

    // The picture of utf8 with the options' colours, face, scale, margin and
    // transparency; invalid, with the reasons added to problems, when the
    // text gives none. Messages of the layout that still leave a picture are
    // added too. The face cache is read at the first text that needs a font.
    CRgbaPicture Make(std::string_view utf8, std::vector<std::string>& problems);

    // Keeps the face cache when something new was looked up; at most once a run.
    void Finish();

private:
    const RenderOptions& m_options;
    bool m_cacheStarted { false };
    std::string m_cachePath;
    bool m_faceChecked { false };
};

} // namespace kanapix
