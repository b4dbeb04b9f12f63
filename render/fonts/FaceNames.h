#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

// The face used when no face is chosen: "ＭＳ Ｐゴシック" (full-width letters,
// one ASCII space).
inline constexpr const char* kDefaultFallbackFace = "ＭＳ Ｐゴシック";

// The installed stand-in for the default face, which kanapix also draws that
// name with when it is missing: IPA Pゴシック keeps the metrics of the
// Windows P gothic.
inline constexpr const char* kDefaultFaceStandIn = "IPAPGothic";

// Proportional Japanese gothic faces that stand in for the Windows P gothic
// faces ("ＭＳ Ｐゴシック", "MS UI Gothic") on Linux, closest first.
inline constexpr const char* kProportionalGothicStandIns[] = {
    kDefaultFaceStandIn, "IPAexGothic", "TakaoPGothic", "VL PGothic", "Noto Sans CJK JP", "Source Han Sans JP",
};
// The same for the fixed-width gothic and the two mincho kinds.
inline constexpr const char* kMonospacedGothicStandIns[] = { "IPAGothic", "TakaoGothic", "VL Gothic", "Noto Sans Mono CJK JP" };
inline constexpr const char* kProportionalMinchoStandIns[] = { "IPAPMincho", "IPAexMincho", "TakaoPMincho", "Noto Serif CJK JP", "Source Han Serif JP" };
inline constexpr const char* kMonospacedMinchoStandIns[] = { "IPAMincho", "TakaoMincho", "IPAexMincho", "Noto Serif CJK JP", "Source Han Serif JP" };

// The kind of face a name stands for, told from the name alone, and the
// installed faces of that kind to use when the name itself is not installed.
struct FaceKind {
    const char* generic; // fontconfig's generic family: "sans-serif", "serif" or "monospace"
    bool monospaced;
    std::span<const char* const> standIns;
};
FaceKind KindOf(std::string_view name);

// A family name as fontconfig compares it: without spaces, ASCII letters in
// lower case.
std::string FamilyKey(std::string_view family);

// Sorts face names as the list shows them: case-insensitively (ASCII and
// full-width Latin letters) in the collation of the user's locale, names that
// still compare equal in byte order.
void SortFaceNames(std::vector<std::string>& names);

} // namespace kanapix
