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

// The item to preselect: the one equal, byte for byte, to the default face;
// else the first; -1 for an empty list.
int DefaultFallbackFaceIndex(const std::vector<std::string>& faces);

} // namespace kanapix
