#pragma once

#include <string>

namespace kanapix {

// Where the font lookups of earlier runs are kept: most of a run that draws
// with an installed font would otherwise go to starting fontconfig. Empty
// when the user has no home to keep them in.
std::string FaceCachePath();

// Gives the font engine the lookups kept at path; a missing or unreadable
// file gives it an empty cache.
void StartFaceCache(const std::string& path);

// Keeps the engine's lookups at path when it looked up anything new, in a
// folder private to the user. A cache that cannot be written only costs the
// next run fontconfig's start, so failing is silent.
void StoreFaceCache(const std::string& path);

} // namespace kanapix
