#include "cli/FaceCacheFile.h"

#include "export/AtomicFile.h"
#include "export/FileSystem.h"
#include "render/FaceCache.h"
#include "render/FallbackFont.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kanapix {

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (ReadAll(fd, CFaceCache::kMaxTextBytes, text) != ReadStatus::Read)
            text.clear();
        ::close(fd);
    }
    CFallbackFont::StartLookupCache(text);
}

void StoreFaceCache(const std::string& path)
{
    const std::optional<std::string> text = CFallbackFont::LookupCacheToStore();
    const size_t slash = path.rfind('/');
    if (!text || slash == std::string::npos || slash == 0)
        return;
    if (CreateFolders(path.substr(0, slash), 0700) != 0)
        return;
    WriteFileAtomically(path, { reinterpret_cast<const uint8_t*>(text->data()), text->size() }, CFileSystem::System(), 0600);
}

} // namespace kanapix
