#include "export/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kanapix {

namespace {

constexpr int kNameAttempts = 100;
// File names have at most 255 bytes; the temporary one adds 12 to what it keeps.
constexpr size_t kNameBytesKept = 200;
// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// ".<name>.<6 letters or digits>.tmp" in the target's folder.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<uint64_t> s_counter { 0 };
    const size_t slash = target.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target.substr(0, nameAt) + ".";
    name += target.substr(nameAt, kNameBytesKept);
    name += '.';
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t bits = Mix(now ^ Mix(static_cast<uint64_t>(::getpid()) << 32 ^ s_counter++));
    for (int i = 0; i < 6; ++i, bits /= 36)
        name += "abcdefghijklmnopqrstuvwxyz0123456789"[bits % 36];
    return name + ".tmp";
}

// The file that path names once its symbolic links are followed, so that a
// link survives the rename; a link that leads nowhere yet leads to the file
// to create. Links in the folders on the way are the system's to follow.
int ResolveTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return 0; // whatever else is wrong, creating the file will say
        std::string leadsTo(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), leadsTo.data(), leadsTo.size());
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) >= leadsTo.size())
            return ENAMETOOLONG; // the link changed while it was read
        leadsTo.resize(static_cast<size_t>(length));
        if (leadsTo.starts_with('/')) {
            target = leadsTo;
        } else {
            const size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + leadsTo;
        }
    }
    return ELOOP;
}

// Makes the rename itself durable. The new file is in place either way, so
// a failure here changes nothing the caller could act on.
void SyncFolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Best effort: not every file system keeps owners and modes (a FAT stick
// refuses both), and the picture matters more than they do.
void KeepOwnerAndMode(int fd, const struct stat& old)
{
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

} // namespace

int WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, CFileSystem& fileSystem, mode_t newFileMode)
{
    std::string target;
    if (const int error = ResolveTarget(path, target))
        return error;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // The rename needs only the folder's permission, so it would replace a
    // file the user may not write. Root may write any file: one without any
    // write bit is read-only on purpose, and is kept for root too.
    if (replacing && (old.st_mode & 0222) == 0)
        return EACCES;
    if (replacing && fileSystem.Access(target, W_OK) != 0)
        return errno;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(target);
        fd = fileSystem.CreateNew(temporary, newFileMode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;

    const auto fail = [&](int error) {
        if (fd >= 0)
            fileSystem.Close(fd);
        fileSystem.Remove(temporary);
        return error;
    };

    if (replacing)
        KeepOwnerAndMode(fd, old);

    if (const int error = WriteAll(fd, bytes, fileSystem))
        return fail(error);
    // Only a replaced file has old contents that a crash right after the
    // rename could cost: a system that puts the rename on disk before the new
    // contents would leave an empty or partial file in its place. A new file
    // has nothing to lose, and the flush costs more than all the rest.
    if (replacing && fileSystem.Sync(fd) != 0)
        return fail(errno);
    const int closed = fileSystem.Close(fd);
    fd = -1; // released even when closing reports an error
    if (closed != 0)
        return fail(errno);
    if (fileSystem.Rename(temporary, target) != 0)
        return fail(errno);
    if (replacing)
        SyncFolderOf(target);
    return 0;
}

} // namespace kanapix
