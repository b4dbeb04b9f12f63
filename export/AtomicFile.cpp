#include "export/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kanapix {

namespace {

constexpr int kNameAttempts = 100;
// File names have at most 255 bytes; the temporary one adds 12 to what it keeps.
constexpr size_t kNameBytesKept = 200;
// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

constexpr int kCleanupSignals[] = { SIGINT, SIGTERM, SIGHUP };

// The temporary files being written, for a signal handler to remove: plain
// atomics and fixed buffers, the only state a handler may read. Only the
// thread that writes files uses them, a few at a time at most.
struct TemporarySlot {
    std::atomic<bool> taken { false };
    std::atomic<bool> armed { false };
    char path[PATH_MAX] {};
};
TemporarySlot g_temporaries[8];

void RemoveRegisteredFolders();

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    const int savedErrno = errno;
    for (TemporarySlot& slot : g_temporaries)
        if (slot.armed.load(std::memory_order_acquire))
            ::unlink(slot.path);
    RemoveRegisteredFolders();
    errno = savedErrno;
    // The handler was reset to the default: the signal now ends the process
    // with the status its sender expects, once this handler returns.
    ::raise(signal);
}


// A temporary file's name, known to the signal handler while it exists.
class CTemporaryRegistration {
public:
    CTemporaryRegistration() = default;
    ~CTemporaryRegistration() { Forget(); }
    CTemporaryRegistration(const CTemporaryRegistration&) = delete;
    CTemporaryRegistration& operator=(const CTemporaryRegistration&) = delete;

    void Remember(const std::string& path)
    {
        Forget();
        if (path.size() >= PATH_MAX)
            return; // the system could not have made it
        for (TemporarySlot& slot : g_temporaries) {
            if (slot.taken.exchange(true, std::memory_order_acquire))
                continue;
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.armed.store(true, std::memory_order_release);
            m_slot = &slot;
            return;
        }
    }

    void Forget()
    {
        if (!m_slot)
            return;
        m_slot->armed.store(false, std::memory_order_release);
        m_slot->taken.store(false, std::memory_order_release);
        m_slot = nullptr;
    }

private:
    TemporarySlot* m_slot { nullptr };
};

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

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Whether an entry of owner's in the folder is another user's in a folder
// that everyone may write and only owners may clean up, as /tmp: a link
// there is followed, and a file or FIFO there written, only when it is the
// user's own or the folder owner's. The kernel holds to this for the links
// it follows and the files it opens to create (protected_symlinks,
// protected_regular, when they are on); kanapix follows its links itself and
// renames over files, so it holds to it itself, for root too, whom a planted
// link would lead anywhere.
bool IsOtherUsersInSharedFolder(uid_t owner, const struct stat& folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && owner != ::geteuid() && owner != folder.st_uid;
}

std::optional<std::string> CanonicalPath(const std::string& path)
{
    char* const canonical = ::realpath(path.c_str(), nullptr);
    if (!canonical)
        return std::nullopt;
    std::string kept(canonical);
    std::free(canonical);
    return kept;
}

// The descriptor that link names when it is one of the process's own, as
// /proc/self/fd/1 is, where /dev/stdout leads; -1 otherwise. What such a link
// reads is no path to the stream: "pipe:[N]" for a pipe, the name a file had
// when it was opened.
int OwnDescriptorNamed(const std::string& link)
{
    const size_t slash = link.rfind('/');
    const std::string_view name = std::string_view(link).substr(slash == std::string::npos ? 0 : slash + 1);
    int descriptor = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
    if (error != std::errc() || end != name.data() + name.size() || descriptor < 0)
        return -1;
    const std::optional<std::string> folder = CanonicalPath(FolderOf(link));
    if (!folder)
        return -1;
    for (const char* own : { "/proc/self/fd", "/proc/thread-self/fd" })
        if (CanonicalPath(own) == folder)
            return descriptor;
    return -1;
}

// Where a path leads once its symbolic links are followed: the file to write
// (or to create, where a link leads nowhere yet), so that a link survives the
// rename; or one of the process's own descriptors.
struct Target {
    std::string path;
    int descriptor { -1 };
};

// Links in the folders on the way are the system's to follow.
Saved<Target> ResolveTarget(const std::string& path)
{
    std::string target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return Target { target }; // whatever else is wrong, creating the file will say
        struct stat folder {};
        if (::stat(FolderOf(target).c_str(), &folder) != 0)
            return SaveError::FromErrno(errno);
        if (IsOtherUsersInSharedFolder(status.st_uid, folder))
            return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::OtherUsersLink });
        if (const int descriptor = OwnDescriptorNamed(target); descriptor >= 0)
            return Target { {}, descriptor };
        std::string leadsTo(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), leadsTo.data(), leadsTo.size());
        if (length < 0)
            return SaveError::FromErrno(errno);
        if (static_cast<size_t>(length) >= leadsTo.size())
            return SaveError::FromErrno(ENAMETOOLONG); // the link changed while it was read
        leadsTo.resize(static_cast<size_t>(length));
        if (leadsTo.starts_with('/')) {
            target = leadsTo;
        } else {
            const size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + leadsTo;
        }
    }
    return SaveError::FromErrno(ELOOP);
}

// Looks at what stands at target, which is no link: exists says whether
// anything does. Another user's file or FIFO in a shared folder is refused,
// to be neither replaced nor opened.
Saved<bool> LookAt(const std::string& target, struct stat& status)
{
    if (::stat(target.c_str(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode)) {
        struct stat folder {};
        if (::stat(FolderOf(target).c_str(), &folder) != 0)
            return SaveError::FromErrno(errno);
        if (IsOtherUsersInSharedFolder(status.st_uid, folder))
            return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::OtherUsersFile });
    }
    return true;
}

// Makes the rename itself durable. The new file is in place either way, so
// a failure here changes nothing the caller could act on.
void SyncFolderOf(const std::string& target)
{
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// Writes to a character device or a FIFO as to standard output: in place.
Saved<> WriteStream(const std::string& target, std::span<const uint8_t> bytes, CFileSystem& fileSystem, FifoReader fifo)
{
    const int fd = fileSystem.OpenExisting(target, O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo == FifoReader::Required ? O_NONBLOCK : 0));
    if (fd < 0)
        return SaveError::FromErrno(errno);
    Saved<> outcome;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        outcome = SaveError::FromErrno(errno);
    else if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode))
        outcome = SaveError::FromErrno(EAGAIN); // replaced since it was looked at: written in place, it would be half a file
    else if (fileSystem.IsTerminal(fd))
        outcome = Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::Terminal });
    else if (fifo == FifoReader::Required && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        outcome = SaveError::FromErrno(errno);
    else
        outcome = WriteAll(fd, bytes, fileSystem);
    if (fileSystem.Close(fd) != 0 && outcome)
        outcome = SaveError::FromErrno(errno);
    return outcome;
}

// Writes to a descriptor the process was given as "-o -" writes to standard
// output: in place, where the descriptor stands (at the end when it was opened
// to append), so that "-o /dev/stdout >>log" appends as the shell was asked.
// Renaming over the file it leads to would replace another file than the one
// the shell opened.
Saved<> WriteToDescriptor(int fd, std::span<const uint8_t> bytes, CFileSystem& fileSystem)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return SaveError::FromErrno(errno);
    if (S_ISDIR(status.st_mode))
        return SaveError::FromErrno(EISDIR);
    if (S_ISSOCK(status.st_mode))
        return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::Socket });
    if (S_ISBLK(status.st_mode))
        return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::BlockDevice });
    if (fileSystem.IsTerminal(fd))
        return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::Terminal });
    return WriteAll(fd, bytes, fileSystem);
}

// Why old, what stands at target, may not be replaced by a rename; 0 when it may.
int RefusalToReplace(const std::string& target, const struct stat& old, CFileSystem& fileSystem)
{
    if (S_ISDIR(old.st_mode))
        return EISDIR;
    // The rename would put a regular file in the place of a device or a FIFO.
    if (!S_ISREG(old.st_mode))
        return EEXIST;
    // The rename needs only the folder's permission, so it would replace a
    // file the user may not write. Root may write any file: one without any
    // write bit is read-only on purpose, and is kept for root too.
    if ((old.st_mode & 0222) == 0)
        return EACCES;
    if (fileSystem.Access(target, W_OK) != 0)
        return errno;
    return 0;
}

// WriteFileAtomically once the links are followed to target and it was
// looked at: exists says whether old holds what stands there.
int WriteResolvedAtomically(const std::string& target, bool exists, const struct stat& old, std::span<const uint8_t> bytes,
    CFileSystem& fileSystem, mode_t newFileMode)
{
    const bool replacing = exists;
    if (replacing) {
        if (const int refusal = RefusalToReplace(target, old, fileSystem))
            return refusal;
    }

    std::string temporary;
    int fd = -1;
    CTemporaryRegistration registration;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(target);
        const CCleanupSignalsHeld held;
        fd = fileSystem.CreateNew(temporary, newFileMode);
        if (fd < 0 && errno != EEXIST)
            return errno;
        if (fd >= 0)
            registration.Remember(temporary);
    }
    if (fd < 0)
        return EEXIST;

    const auto fail = [&](int error) {
        if (fd >= 0)
            fileSystem.Close(fd);
        const CCleanupSignalsHeld held;
        fileSystem.Remove(temporary);
        registration.Forget();
        return error;
    };

    if (replacing)
        KeepOwnerAndMode(fd, old);

    if (const Saved<> written = WriteAll(fd, bytes, fileSystem); !written)
        return fail(written.error().systemError);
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
    {
        const CCleanupSignalsHeld held;
        if (fileSystem.Rename(temporary, target) != 0)
            return fail(errno);
        registration.Forget();
    }
    if (replacing)
        SyncFolderOf(target);
    return 0;
}

} // namespace

Saved<> WriteOutputFile(const std::string& path, std::span<const uint8_t> bytes, CFileSystem& fileSystem,
    mode_t newFileMode, FifoReader fifo)
{
    const Saved<Target> target = ResolveTarget(path);
    if (!target)
        return Unexpected(target.error());
    if (target->descriptor >= 0)
        return WriteToDescriptor(target->descriptor, bytes, fileSystem);
    struct stat status {};
    const Saved<bool> exists = LookAt(target->path, status);
    if (!exists)
        return Unexpected(exists.error());
    if (*exists) {
        if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))
            return WriteStream(target->path, bytes, fileSystem, fifo);
        if (S_ISSOCK(status.st_mode))
            return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::Socket });
        if (S_ISBLK(status.st_mode))
            return Unexpected(SaveError { SaveError::Kind::NotAFile, 0, NotAFile::BlockDevice });
    }
    if (const int error = WriteResolvedAtomically(target->path, *exists, status, bytes, fileSystem, newFileMode))
        return SaveError::FromErrno(error);
    return {};
}

Saved<> WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, CFileSystem& fileSystem, mode_t newFileMode)
{
    const Saved<Target> target = ResolveTarget(path);
    if (!target)
        return Unexpected(target.error());
    // A descriptor is a stream, or a file opened elsewhere: nothing to replace.
    if (target->descriptor >= 0)
        return SaveError::FromErrno(EEXIST);
    struct stat old {};
    const Saved<bool> exists = LookAt(target->path, old);
    if (!exists)
        return Unexpected(exists.error());
    if (const int error = WriteResolvedAtomically(target->path, *exists, old, bytes, fileSystem, newFileMode))
        return SaveError::FromErrno(error);
    return {};
}


CCleanupSignalsHeld::CCleanupSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kCleanupSignals)
        sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
}

CCleanupSignalsHeld::~CCleanupSignalsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

void RemoveTemporariesOnSignals()
{
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction cleanup {};
        cleanup.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&cleanup.sa_mask);
        for (const int other : kCleanupSignals)
            sigaddset(&cleanup.sa_mask, other);
        cleanup.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &cleanup, nullptr);
    }
}

namespace {

constexpr size_t kFolderNameBytes = 32768;

// A folder for the signal handler to remove, as the temporary files are:
// its path, and the names of its files, each ended by a NUL, as far as
// namesUsed has published them.
struct FolderSlot {
    std::atomic<bool> taken { false };
    std::atomic<bool> armed { false };
    size_t folderLength { 0 };
    char folder[PATH_MAX] {};
    std::atomic<size_t> namesUsed { 0 };
    char names[kFolderNameBytes] {};
};
FolderSlot g_folders[2];

// Runs in the signal handler: plain loops over fixed buffers, unlink and rmdir.
void RemoveRegisteredFolders()
{
    for (FolderSlot& slot : g_folders) {
        if (!slot.armed.load(std::memory_order_acquire))
            continue;
        char path[PATH_MAX];
        for (size_t i = 0; i < slot.folderLength; ++i)
            path[i] = slot.folder[i];
        path[slot.folderLength] = '/';
        const size_t used = slot.namesUsed.load(std::memory_order_acquire);
        size_t at = slot.folderLength + 1;
        for (size_t i = 0; i < used; ++i) {
            path[at++] = slot.names[i];
            if (slot.names[i] == '\0') {
                ::unlink(path);
                at = slot.folderLength + 1;
            }
        }
        ::rmdir(slot.folder);
    }
}

} // namespace

CFolderRemovedOnSignals::CFolderRemovedOnSignals(const std::string& folder)
{
    // Room for the slash, a name and its NUL.
    if (folder.empty() || folder.size() + 2 + NAME_MAX > PATH_MAX)
        return;
    for (FolderSlot& slot : g_folders) {
        if (slot.taken.exchange(true, std::memory_order_acquire))
            continue;
        std::memcpy(slot.folder, folder.c_str(), folder.size() + 1);
        slot.folderLength = folder.size();
        slot.namesUsed.store(0, std::memory_order_relaxed);
        slot.armed.store(true, std::memory_order_release);
        m_slot = static_cast<int>(&slot - g_folders);
        return;
    }
}

CFolderRemovedOnSignals::~CFolderRemovedOnSignals()
{
    if (m_slot < 0)
        return;
    FolderSlot& slot = g_folders[m_slot];
    slot.armed.store(false, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

bool CFolderRemovedOnSignals::Add(const std::string& name)
{
    if (m_slot < 0 || name.empty() || name.size() > NAME_MAX || name == "." || name == ".."
        || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return false;
    FolderSlot& slot = g_folders[m_slot];
    const size_t used = slot.namesUsed.load(std::memory_order_relaxed);
    for (size_t at = 0; at < used; at += std::strlen(slot.names + at) + 1)
        if (name == slot.names + at)
            return true;
    if (used + name.size() + 1 > kFolderNameBytes)
        return false;
    std::memcpy(slot.names + used, name.c_str(), name.size() + 1);
    slot.namesUsed.store(used + name.size() + 1, std::memory_order_release);
    return true;
}

} // namespace kanapix
