#include "export/FileSystem.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kanapix {

int CFileSystem::CreateNew(const std::string& path, mode_t mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

} // namespace kanapix
