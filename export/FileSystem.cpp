/*
 * Passes each virtual call on to the system and adds loops that carry a transfer to its end.
 * WriteAll and ReadAll reach the descriptor only through the CFileSystem they are given, so an
 * override sees every attempt, while CreateFolders calls mkdir directly.
 */
#include "export/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kanapix {

int CFileSystem::Access(const std::string& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

int CFileSystem::CreateNew(const std::string& path, mode_t mode)
{
    // O_EXCL makes the call fail on anything already at the path, even a dangling symbolic link.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

int CFileSystem::OpenExisting(const std::string& path, int flags)
{
    // O_CREAT is masked out because open would then need a mode, and none is passed.
    return ::open(path.c_str(), flags & ~O_CREAT);
}

ssize_t CFileSystem::Read(int fd, void* data, size_t size)
{
    return ::read(fd, data, size);
}

bool CFileSystem::IsTerminal(int fd)
{
    return ::isatty(fd) != 0;
}

ssize_t CFileSystem::Write(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

int CFileSystem::Sync(int fd)
{
    return ::fsync(fd);
}

int CFileSystem::Close(int fd)
{
    return ::close(fd);
}

int CFileSystem::Rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str());
}

int CFileSystem::Remove(const std::string& path)
{
    return ::unlink(path.c_str());
}

CFileSystem& CFileSystem::System()
{
    static CFileSystem system;
    return system;
}

Saved<> WriteAll(int fd, std::span<const uint8_t> bytes, CFileSystem& fileSystem)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = fileSystem.Write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SaveError::FromErrno(errno);
        // A write that takes nothing sets no errno and could repeat forever, so it is reported as
        // a full disk.
        if (n == 0)
            return SaveError::FromErrno(ENOSPC);
        written += static_cast<size_t>(n);
    }
    return {};
}

Expected<void, ReadError> ReadAll(int fd, size_t limit, std::string& text, CFileSystem& fileSystem)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = fileSystem.Read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Unexpected(ReadError { .systemError = errno });
        if (n == 0)
            return {};
        text.append(buffer, static_cast<size_t>(n));
        // Checked after appending, so on failure text can hold up to a buffer more than limit;
        // what it held before the call counts too.
        if (text.size() > limit)
            return Unexpected(ReadError { .tooLong = true });
    }
}

Saved<> CreateFolders(const std::string& folder, mode_t mode)
{
    // Grows the path by one component a turn: "/a/b" makes "/a", then "/a/b" once find returns
    // npos.
    for (size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return SaveError::FromErrno(errno);
    }
    return {};
}

} // namespace kanapix
