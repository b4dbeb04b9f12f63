#pragma once

// AtomicFile: writing a file without ever leaving less than the old one.
//
//     if (const Saved<> written = WriteOutputFile(path, bytes); !written)
//         ... written.error()
//
// A regular file, or a name where nothing stands yet, is written atomically
// (WriteFileAtomically). A character device or a FIFO, such as a named pipe,
// is written to as a stream: replacing it with a regular file would destroy
// it. A folder, a socket, a block device and a terminal are refused.
// Symbolic links are followed to what they lead to, and stay; in a folder
// that everyone may write and only owners may clean up (/tmp), only the
// user's own links and the folder owner's are followed, and another user's
// file or FIFO there is refused (NotAFile::OtherUsersLink, OtherUsersFile).
// /dev/stdout, /dev/fd/N and /proc/self/fd/N are the process's own
// descriptors and are written as "-o -" writes standard output: a pipe or a
// device as a stream, a regular file where the descriptor stands (appended
// to when it was opened to append), a terminal refused.

#include "export/FileSystem.h"
#include "export/SaveError.h"

#include <csignal>
#include <cstdint>
#include <span>
#include <string>

namespace kanapix {

// Whether opening a FIFO that nobody reads yet waits for a reader (as the
// shell's ">" does) or fails with ENXIO (for a window that must not hang).
enum class FifoReader { Wait, Required };

Saved<> WriteOutputFile(const std::string& path, std::span<const uint8_t> bytes,
    CFileSystem& fileSystem = CFileSystem::System(), mode_t newFileMode = 0666, FifoReader fifo = FifoReader::Wait);

// Writes the bytes to a new, hidden temporary file in the target's folder
// and renames it to the target, so that the target is at every moment either
// the old file (or no file) or the complete new one.
// After any failure the old file is as it was and the temporary file is
// gone; so it is when the process is ended by SIGINT, SIGTERM or SIGHUP
// once RemoveTemporariesOnSignals has run. When a file is replaced, the new
// contents are flushed to the disk before the rename and the rename after
// it, so that even a crash of the system cannot leave less than the old
// file; a new file is not flushed: it has nothing to lose, and the flush
// costs more than all the rest of a save.
// A new file gets newFileMode less the umask. A replaced file keeps its mode
// and, where the system allows, its owner. A symbolic link is followed, as
// WriteOutputFile follows it: the file it points to is replaced, or created
// when the link leads to no file yet, and the link stays. An existing file
// that the user may not write (EACCES), or that nobody may write, is not
// replaced; nor is anything that is not a regular file (EISDIR for a folder,
// EEXIST for the rest, a descriptor such as /dev/stdout included).
// The calls whose failure decides the outcome (the write permission, create,
// write, flush, close, rename, and the removal of the temporary file) go
// through fileSystem, so that tests can make any of them fail.
Saved<> WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
    CFileSystem& fileSystem = CFileSystem::System(), mode_t newFileMode = 0666);

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files
// being written, then end the process as the signal would have (a shell
// sees 128 + the signal's number). A signal the process ignores stays
// ignored, as under nohup. Complete files stay.
void RemoveTemporariesOnSignals();

// While alive, SIGINT, SIGTERM and SIGHUP wait on this thread, and threads
// started meanwhile never take them. The writer holds them while a
// temporary file is created and registered; a signal that another thread
// took in that moment would end the process with the file unregistered, so
// every thread but the one that writes files must be started under one.
class CCleanupSignalsHeld {
public:
    CCleanupSignalsHeld();
    ~CCleanupSignalsHeld();
    CCleanupSignalsHeld(const CCleanupSignalsHeld&) = delete;
    CCleanupSignalsHeld& operator=(const CCleanupSignalsHeld&) = delete;

private:
    sigset_t m_before;
};

// While alive, SIGINT, SIGTERM and SIGHUP remove the folder, with the files
// named to it, as they remove the temporary files (once
// RemoveTemporariesOnSignals has run): for a folder of the process's own
// that would otherwise outlive it, such as the window's drag files. A signal
// handler cannot list a folder, so each file is named before it is made; a
// file not named, or a folder in it, keeps the folder. Make the folder and
// this under a CCleanupSignalsHeld, so that no signal falls between them.
// Otherwise the owner removes the folder as usual, before this goes.
class CFolderRemovedOnSignals {
public:
    explicit CFolderRemovedOnSignals(const std::string& folder);
    ~CFolderRemovedOnSignals();
    CFolderRemovedOnSignals(const CFolderRemovedOnSignals&) = delete;
    CFolderRemovedOnSignals& operator=(const CFolderRemovedOnSignals&) = delete;

    // Whether the handler took the folder: it holds a few at a time.
    bool IsRegistered() const { return m_slot >= 0; }
    // Names a file in the folder for the handler to remove too; false when
    // the folder is not registered, name is not a plain name, or the handler
    // has no room left for it (some hundreds of names).
    bool Add(const std::string& name);

private:
    int m_slot { -1 };
};

} // namespace kanapix
