// The font catalogue of the web build: the Japanese families that the
// browser draws with, asked of the browser each time, in place of
// fontconfig. The face list, the default rule (DefaultFaceRule.cpp) and the
// fallback font above it are the desktop's.

#include "render/fonts/FontList.h"
#include "web/WebFonts.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

namespace kanapix {

namespace {

// A family the browser may have: its names, the one the face list shows
// first and the rest in the order the canvas tries them, and its Windows
// metrics where the browser's differ.
struct FamilyCandidate {
    std::array<const char*, 3> names;
    std::optional<WindowsMetrics> windowsMetrics {};
};

constexpr WindowsMetrics kIpaGothic { 1802, 401, 2048 };
constexpr WindowsMetrics kIpaMincho { 1802, 455, 2048 };

constexpr FamilyCandidate kCandidates[] = {
    { { "ＭＳ Ｐゴシック", "MS PGothic" } }, { { "ＭＳ ゴシック", "MS Gothic" } },
    { { "ＭＳ Ｐ明朝", "MS PMincho" } }, { { "ＭＳ 明朝", "MS Mincho" } },
    { { "MS UI Gothic" } }, { { "メイリオ", "Meiryo" } },
    { { "游ゴシック", "Yu Gothic", "YuGothic" } }, { { "游明朝", "Yu Mincho", "YuMincho" } },
    { { "BIZ UDPゴシック", "BIZ UDPGothic" } }, { { "BIZ UDゴシック", "BIZ UDGothic" } },
    { { "BIZ UDP明朝", "BIZ UDPMincho" } },
    { { "ヒラギノ角ゴシック", "Hiragino Sans" } }, { { "ヒラギノ角ゴ ProN", "Hiragino Kaku Gothic ProN" } },
    { { "ヒラギノ明朝 ProN", "Hiragino Mincho ProN" } },
    { { "Osaka" } },
    { { "IPA Pゴシック", "IPAPGothic" }, kIpaGothic }, { { "IPAゴシック", "IPAGothic" }, kIpaGothic },
    { { "IPA P明朝", "IPAPMincho" }, kIpaMincho }, { { "IPA明朝", "IPAMincho" }, kIpaMincho },
    { { "IPAexゴシック", "IPAexGothic" } }, { { "IPAex明朝", "IPAexMincho" } },
    { { "Noto Sans CJK JP" } }, { { "Noto Serif CJK JP" } },
    { { "Noto Sans JP" } }, { { "Noto Serif JP" } },
    { { "源ノ角ゴシック JP", "Source Han Sans JP" } },
    { { "TakaoPゴシック", "TakaoPGothic" } },
    { { "VL Pゴシック", "VL PGothic" } },
};

// For each line of `candidates` (a family's CSS names, each in quotes,
// tab-separated), the index of the first name the browser has a family of,
// or -1, into found. The browser has a family when text in it measures
// unlike text in a generic family that it would fall back to otherwise;
// two generics, since either may be the family itself. One canvas for all:
// a new one measures each font afresh.
EM_JS(void, kanapix_find_families, (const char* candidates, int* found), {
    const context = document.createElement('canvas').getContext('2d');
    const sample = String.fromCharCode(0x3042, 0x30A2, 0x6F22, 0x5B57, 0xFF37) + 'gj';
    const width = (font) => { context.font = font; return context.measureText(sample).width; };
    const generics = ['monospace', 'serif'].map((generic) => [generic, width('40px ' + generic)]);
    UTF8ToString(candidates).split('\n').forEach((names, i) => {
        HEAP32[(found >> 2) + i] = names.split('\t').findIndex((name) => generics.some(([generic, w]) => width('40px ' + name + ', ' + generic) !== w));
    });
});

std::vector<std::string> Names(const FamilyCandidate& candidate)
{
    std::vector<std::string> names;
    for (const char* name : candidate.names)
        if (name)
            names.emplace_back(name);
    return names;
}

bool HasName(const FamilyCandidate& candidate, const std::string& name)
{
    const std::vector<std::string> names = Names(candidate);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A family the browser has: all its names, and the one the canvas found it by.
struct BrowserFamily {
    std::vector<std::string> names;
    std::string css;
};

// Those of the candidates that the browser has, in their order.
std::vector<BrowserFamily> Present(const std::vector<const FamilyCandidate*>& candidates)
{
    std::string lines;
    for (const FamilyCandidate* candidate : candidates) {
        std::string quoted;
        for (const std::string& name : Names(*candidate))
            quoted += (quoted.empty() ? "\"" : "\t\"") + name + "\"";
        lines += (lines.empty() ? "" : "\n") + quoted;
    }
    std::vector<int> found(candidates.size(), -1);
    kanapix_find_families(lines.c_str(), found.data());
    std::vector<BrowserFamily> families;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (found[i] < 0)
            continue;
        std::vector<std::string> names = Names(*candidates[i]);
        std::string css = names.at(static_cast<size_t>(found[i]));
        families.push_back({ std::move(names), std::move(css) });
    }
    return families;
}

// The families the browser has, the generic sans-serif last.
std::vector<BrowserFamily> Families()
{
    std::vector<const FamilyCandidate*> candidates;
    for (const FamilyCandidate& candidate : kCandidates)
        candidates.push_back(&candidate);
    std::vector<BrowserFamily> families = Present(candidates);
    families.push_back({ { kBrowserSansSerif }, kBrowserSansSerif });
    return families;
}

// The family that has `name` among its names, when the browser has it.
std::optional<BrowserFamily> Find(const std::string& name)
{
    if (name == kBrowserSansSerif)
        return BrowserFamily { { kBrowserSansSerif }, kBrowserSansSerif };
    for (const FamilyCandidate& candidate : kCandidates)
        if (HasName(candidate, name)) {
            std::vector<BrowserFamily> found = Present({ &candidate });
            return found.empty() ? std::nullopt : std::optional(std::move(found.front()));
        }
    return std::nullopt;
}

} // namespace

std::optional<WindowsMetrics> BrowserWindowsMetrics(const std::string& css)
{
    for (const FamilyCandidate& candidate : kCandidates)
        if (HasName(candidate, css))
            return candidate.windowsMetrics;
    return std::nullopt;
}

std::string BrowserFontList(const std::string& css)
{
    if (css == kBrowserSansSerif)
        return css;
    return "\"" + css + "\", " + kBrowserSansSerif;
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
    const std::optional<BrowserFamily> found = Find(family);
    return found ? found->names : std::vector<std::string> {};
}

// The browser's own Japanese sans-serif (the page is lang="ja").
std::string BestJapaneseFamily(const std::string& family)
{
    const std::optional<BrowserFamily> found = family.empty() ? std::nullopt : Find(family);
    return found ? found->names.front() : kBrowserSansSerif;
}

// The browser draws any weight itself; like the desktop for a face without
// a bold file of its own, kanapix widens the strokes itself instead.
std::optional<FaceChoice> ChooseFace(const std::string& name, bool bold)
{
    std::optional<BrowserFamily> found = Find(name);
    if (!found)
        found = Find(kBrowserSansSerif);
    return FaceChoice { found->css, 0, found->names.front(), bold };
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
