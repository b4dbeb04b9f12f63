// The window's default-face rule over the catalogue's answers. Every build's
// catalogue (fontconfig on the desktop, the browser's fonts on the web)
// answers the questions; the rule is this one.

#include "render/fonts/FontList.h"

#include <algorithm>

namespace kanapix {

int DefaultFallbackFaceIndex(const std::vector<std::string>& faces, const std::string& standIn, const std::string& bestJapanese)
{
    for (const std::string& wanted : { std::string(kDefaultFallbackFace), standIn, bestJapanese }) {
        if (wanted.empty())
            continue;
        const auto found = std::find(faces.begin(), faces.end(), wanted);
        if (found != faces.end())
            return static_cast<int>(found - faces.begin());
    }
    return faces.empty() ? -1 : 0;
}

int DefaultFallbackFaceIndex(const std::vector<std::string>& faces)
{
    if (faces.empty())
        return -1;
    if (std::find(faces.begin(), faces.end(), kDefaultFallbackFace) != faces.end())
        return DefaultFallbackFaceIndex(faces, {}, {});
    const std::vector<std::string> standIn = InstalledFamilyNames(kDefaultFaceStandIn);
    // The list shows one of the stand-in's names; which one depends on the font.
    for (const std::string& name : standIn) {
        if (std::find(faces.begin(), faces.end(), name) != faces.end())
            return DefaultFallbackFaceIndex(faces, name, {});
    }
    return DefaultFallbackFaceIndex(faces, {}, BestJapaneseFamily());
}

} // namespace kanapix
