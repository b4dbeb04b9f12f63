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

// The file a symbolic link leads to, so that the link survives the rename.
std::string ResolveTarget(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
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
    const std::string target = ResolveTarget(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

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
