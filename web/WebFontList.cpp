// The font catalogue of the web build: the Japanese families the page found
// the browser able to use (findFamilies in page.js measures them), in place of
// fontconfig. The face list, the default rule (DefaultFaceRule.cpp) and the
// fallback font above it are the desktop's.

#include "render/fonts/FontList.h"
#include "web/WebFonts.h"

#include <algorithm>

namespace kanapix {

namespace {

std::vector<BrowserFamily>& Families()
{
    static std::vector<BrowserFamily> families;
    return families;
}

const BrowserFamily* Find(const std::string& name)
{
    for (const BrowserFamily& family : Families())
        if (std::find(family.names.begin(), family.names.end(), name) != family.names.end())
            return &family;
    return nullptr;
}

// A family as the canvas asks for it: the family, and the browser's
// Japanese sans-serif for what it lacks.
std::string CssFonts(const BrowserFamily& family)
{
    if (family.css == kBrowserSansSerif)
        return family.css;
    return "\"" + family.css + "\", " + kBrowserSansSerif;
}

} // namespace

void SetBrowserFamilies(std::vector<BrowserFamily> families)
{
    Families() = std::move(families);
}

std::vector<std::string> ListFallbackFaces()
{
    std::vector<std::string> faces;
    for (const BrowserFamily& family : Families())
        faces.push_back(family.names.front());
    SortFaceNames(faces);
    return faces;
}

std::vector<std::string> InstalledFamilyNames(const std::string& family)
{
    const BrowserFamily* found = Find(family);
    return found ? found->names : std::vector<std::string> {};
}

// The browser's own Japanese sans-serif (the page is lang="ja").
std::string BestJapaneseFamily(const std::string& family)
{
    if (const BrowserFamily* found = family.empty() ? nullptr : Find(family))
        return found->names.front();
    const BrowserFamily* generic = Find(kBrowserSansSerif);
    return generic ? generic->names.front() : std::string();
}

// The browser draws any weight itself; like the desktop for a face without
// a bold file of its own, kanapix widens the strokes itself instead.
std::optional<FaceChoice> ChooseFace(const std::string& name, bool bold)
{
    const BrowserFamily* found = Find(name);
    if (!found)
        found = Find(kBrowserSansSerif);
    if (!found)
        return FaceChoice { kBrowserSansSerif, 0, kBrowserSansSerif, bold };
    return FaceChoice { CssFonts(*found), 0, found->names.front(), bold };
}

// The canvas falls back within the family list itself.
std::optional<FaceChoice> ChooseFaceFor(char32_t, const std::string&, const std::string&, bool)
{
    return std::nullopt;
}

bool LoadFontConfiguration(const std::string&)
{
    return false;
}

std::vector<std::string> FontConfigurationPaths()
{
    return {};
}

} // namespace kanapix
