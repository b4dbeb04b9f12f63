#pragma once

#include <string>

namespace kanapix {

// Where the font lookups of earlier runs are kept: most of a run that draws
// with an installed font would otherwise go to starting fontconfig. Empty
// when the user has no home to keep them in.
//
// The cache is trusted only where nobody else can have put it: its folder
// must be a real folder, not a link, owned by the effective user and
// writable by neither group nor others, and the file a regular file of that
// user's, not a link. Anything else (a link, a FIFO, a device, another
// user's file or folder, as under sudo with the user's HOME) is neither read
// nor replaced, and the run goes on as without a cache.
std::string FaceCachePath();

// Gives the font engine the lookups kept at path; a missing, unreadable or
// untrusted file gives it an empty cache. Never waits on the file.
void StartFaceCache(const std::string& path);

// Keeps the engine's lookups at path when it looked up anything new, in a
// folder private to the user (made 0700 when missing), unless the folder or
// what stands at path is untrusted. A cache that cannot be written only costs
// the next run fontconfig's start, so failing is silent.
void StoreFaceCache(const std::string& path);

} // namespace kanapix
