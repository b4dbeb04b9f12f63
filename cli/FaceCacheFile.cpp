#include "cli/FaceCacheFile.h"

#include "export/AtomicFile.h"
#include "export/FileSystem.h"
#include "render/fonts/FaceCache.h"
#include "render/fonts/FontEngine.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kanapix {

namespace {

class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) { }
    ~CDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

bool IsOwnFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// The cache's folder, open, when nobody but the user (and root) can change
// what it holds: otherwise the cache could be made to name any file, or a
// run as root could be led to replace one. -1 for anything else.
int OpenOwnFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0))
        return fd;
    ::close(fd);
    return -1;
}

// Whether the folder, or the nearest of its parents that exists, is the user's.
bool OwnsNearestFolder(std::string folder)
{
    struct stat info;
    while (::stat(folder.c_str(), &info) != 0) {
        const size_t slash = folder.rfind('/');
        if (errno != ENOENT || slash == std::string::npos || slash == 0)
            return false;
        folder.resize(slash);
    }
    return info.st_uid == ::geteuid();
}

// Where the folder's name ends; npos for a path that has no folder to check.
size_t FolderEnd(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string::npos : slash;
}

} // namespace

std::string FaceCachePath()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome && cacheHome[0] == '/')
        return std::string(cacheHome) + "/kanapix/faces";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/kanapix/faces";
    return {};
}

void StartFaceCache(const std::string& path)
{
    std::string text;
    const size_t slash = FolderEnd(path);
    if (slash != std::string::npos) {
        const CDescriptor folder(OpenOwnFolder(path.substr(0, slash)));
        const char* name = path.c_str() + slash + 1;
        struct stat info;
        // Looked at before it is opened, since opening some devices already does
        // something; and not blocking, should it have changed in between.
        const bool ownFile = folder.Get() >= 0 && ::fstatat(folder.Get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnFile(info);
        const CDescriptor file(!ownFile ? -1 : ::openat(folder.Get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.Get() >= 0 && ::fstat(file.Get(), &info) == 0 && IsOwnFile(info)) {
            if (!ReadAll(file.Get(), CFaceCache::kMaxTextBytes, text))
                text.clear();
        }
    }
    StartFaceLookupCache(text);
}

void StoreFaceCache(const std::string& path)
{
    const std::optional<std::string> text = FaceLookupCacheToStore();
    const size_t slash = FolderEnd(path);
    if (!text || slash == std::string::npos)
        return;
    // A run as root with a user's HOME must not leave a folder of root's in it,
    // which would keep the user's own runs from their cache.
    if (!OwnsNearestFolder(path.substr(0, slash)) || !CreateFolders(path.substr(0, slash), 0700))
        return;
    const CDescriptor folder(OpenOwnFolder(path.substr(0, slash)));
    if (folder.Get() < 0)
        return;
    struct stat info;
    if (::fstatat(folder.Get(), path.c_str() + slash + 1, &info, AT_SYMLINK_NOFOLLOW) == 0 ? !IsOwnFile(info) : errno != ENOENT)
        return;
    // Nobody else can change what the folder holds: the name checked is the one replaced.
    // A cache that could not be kept is looked up again next time.
    [[maybe_unused]] const Saved<> kept
        = WriteFileAtomically(path, { reinterpret_cast<const uint8_t*>(text->data()), text->size() }, CFileSystem::System(), 0600);
}

} // namespace kanapix
