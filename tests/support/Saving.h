#pragma once

// Saving as the tests look at it: a save's outcome as one value to compare
// in a table, and a picture as it is saved without preparing it first.

#include "export/SavePicture.h"
#include "render/canvas/Picture.h"

#include <string>

namespace kanapix::test {

enum class Outcome { Saved, NoFormat, NotOpaque, Failed };

inline Outcome OutcomeOf(const Saved<>& saved)
{
    if (saved)
        return Outcome::Saved;
    switch (saved.error().kind) {
    case SaveError::Kind::NoFormat:
        return Outcome::NoFormat;
    case SaveError::Kind::NotOpaque:
        return Outcome::NotOpaque;
    case SaveError::Kind::NotAFile:
    case SaveError::Kind::System:
        break;
    }
    return Outcome::Failed;
}

// The errno value of a failed write; 0 for a save that worked or failed otherwise.
inline int SystemErrorOf(const Saved<>& saved)
{
    return saved ? 0 : saved.error().systemError;
}

// The picture as it is: opaque, 1 x, no margin.
inline Saved<> Save(const CPicture& picture, const std::string& path, CFileSystem& fileSystem = CFileSystem::System())
{
    return SavePicture(PrepareOutput(picture, {}), path, { .fileSystem = &fileSystem });
}

} // namespace kanapix::test
