#pragma once

#include <string>
#include <vector>

namespace kanapix {

// The face used when no face is chosen: "ＭＳ Ｐゴシック" (full-width letters,
// one ASCII space).
inline constexpr const char* kDefaultFallbackFace = "ＭＳ Ｐゴシック";

// The installed font families that can draw Japanese (Shift-JIS) text, each
// name once, sorted case-insensitively for the user's locale. UTF-8.
std::vector<std::string> ListFallbackFaces();

// Sorts face names as the list shows them: case-insensitively (ASCII and
// full-width Latin letters) in the collation of the user's locale, names that
// still compare equal in byte order.
void SortFaceNames(std::vector<std::string>& names);

// The installed stand-in for the default face, which kanapix also draws that
// name with when it is missing: IPA Pゴシック keeps the metrics of the
// Windows P gothic.
inline constexpr const char* kDefaultFaceStandIn = "IPAPGothic";

// Proportional Japanese gothic faces that stand in for the Windows P gothic
// faces ("ＭＳ Ｐゴシック", "MS UI Gothic") on Linux, closest first.
inline constexpr const char* kProportionalGothicStandIns[] = {
    kDefaultFaceStandIn, "IPAexGothic", "TakaoPGothic", "VL PGothic", "Noto Sans CJK JP", "Source Han Sans JP",
};

// The item of faces (as ListFallbackFaces() gives them) to preselect: the
// one equal, byte for byte, to the default face; else the stand-in; else the
// face fontconfig matches best for Japanese; else the first; -1 for an empty
// list. Asks fontconfig.
int DefaultFallbackFaceIndex(const std::vector<std::string>& faces);

// The same rule with the stand-in's and the best Japanese match's names as
// the list shows them (empty when not installed).
int DefaultFallbackFaceIndex(const std::vector<std::string>& faces, const std::string& standIn, const std::string& bestJapanese);

// Every name (in every language) of the installed family that has `family`
// among its names; empty when no installed family has. Fontconfig compares
// names without case and spaces, so "ipapgothic" finds IPAPGothic.
std::vector<std::string> InstalledFamilyNames(const std::string& family);

// The family fontconfig draws `family` with for Japanese text, by the name
// the face list shows; an empty family asks for Japanese alone.
std::string BestJapaneseFamily(const std::string& family = {});

} // namespace kanapix
