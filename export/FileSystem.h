#pragma once

#include "export/SaveError.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace kanapix {

// The calls that writing a file makes, one virtual function each. The base
// class makes the real system calls; a test derives from it to make any one
// of them fail (a full disk, a write error after some bytes, a rename that
// does not happen) without relying on permissions. Each returns what the
// system call returns and sets errno as it does.
class CFileSystem {
public:
    virtual ~CFileSystem() = default;

    // Whether the user may access path in the given way (access(2) modes),
    // by the effective user and group IDs: 0 or -1.
    virtual int Access(const std::string& path, int mode);
    // A new file, opened for writing; fails when the path exists. The file
    // gets mode less the umask. Returns a file descriptor or -1.
    virtual int CreateNew(const std::string& path, mode_t mode);
    // An existing file, opened with flags (open(2)); returns a file descriptor or -1.
    virtual int OpenExisting(const std::string& path, int flags);
    // May read fewer bytes than asked for; returns the count, 0 at the end, or -1.
    virtual ssize_t Read(int fd, void* data, size_t size);
    // Whether fd is a terminal, where a picture's bytes would only be noise.
    virtual bool IsTerminal(int fd);
    // May write fewer bytes than asked for; returns the count or -1.
    virtual ssize_t Write(int fd, const void* data, size_t size);
    // Flushes the file's contents to the disk.
    virtual int Sync(int fd);
    virtual int Close(int fd);
    // Replaces to with from in one step.
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Remove(const std::string& path);

    // The real file system.
    static CFileSystem& System();
};

// Writes all of bytes, again after a short write or an interruption; a
// system error (ENOSPC when the file takes no more) otherwise.
Saved<> WriteAll(int fd, std::span<const uint8_t> bytes, CFileSystem& fileSystem = CFileSystem::System());

struct ReadError {
    bool tooLong { false }; // more than the limit; or else
    int systemError { 0 }; // an errno value
};

// Appends what is left to read of fd to text; tooLong as soon as text holds
// more than limit bytes.
Expected<void, ReadError> ReadAll(int fd, size_t limit, std::string& text, CFileSystem& fileSystem = CFileSystem::System());

// Makes the folder (an absolute path) and any missing parent, each with mode
// less the umask.
Saved<> CreateFolders(const std::string& folder, mode_t mode);

} // namespace kanapix
