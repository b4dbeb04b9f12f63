#pragma once

// AtomicFile: replacing a file's contents in one step.
//
//     int error = WriteFileAtomically(path, bytes); // 0, or an errno value
//
// Writes the bytes to a new, hidden temporary file in the target's folder
// and renames it to the target, so that the target is at every moment either
// the old file (or no file) or the complete new one. After any failure the
// old file is as it was and the temporary file is gone. When a file is
// replaced, the new contents are flushed to the disk before the rename and
// the rename after it, so that even a crash of the system cannot leave less
// than the old file; a new file is not flushed: it has nothing to lose, and
// the flush costs more than all the rest of a save.
// A new file gets newFileMode less the umask. A replaced file keeps its mode
// and, where the system allows, its owner. A symbolic link is followed: the
// file it points to is replaced, or created when the link leads to no file
// yet, and the link stays. An existing file that the user may not write
// (EACCES), or that nobody may write, is not replaced.
// The calls whose failure decides the outcome (the write permission, create,
// write, flush, close, rename, and the removal of the temporary file) go
// through fileSystem, so that tests can make any of them fail.

#include "export/FileSystem.h"

#include <cstdint>
#include <span>
#include <string>

namespace kanapix {

int WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
    CFileSystem& fileSystem = CFileSystem::System(), mode_t newFileMode = 0666);

} // namespace kanapix
