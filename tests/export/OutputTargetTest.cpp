#include "export/AtomicFile.h"
#include "export/BmpWriter.h"
#include "export/PngWriter.h"
#include "export/SavePicture.h"
#include "render/picture/OutputPicture.h"
#include "support/Encoded.h"
#include "support/Saving.h"
#include "support/ImageFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kanapix {
namespace {

using test::Outcome;
using test::OutcomeOf;
using test::Save;
using test::SystemErrorOf;

namespace fs = std::filesystem;
using test::TempFolder;

// A small two-colour picture; its bytes are what a stream must receive.
CRgbaPicture Sample()
{
    CRgbaPicture picture(5, 3, MakeArgb(0xFF, ColorFromRgb(0xFFFFFF)));
    picture.SetPixel(2, 1, MakeArgb(0xFF, ColorFromRgb(0x000080)));
    return picture;
}

mode_t TypeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// The reading end of a FIFO, open before the picture is written: a picture
// fits the pipe's buffer, so one thread can write and then read it all.
class CFifoReader {
public:
    explicit CFifoReader(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0) << path;
    }
    ~CFifoReader() { ::close(m_fd); }
    CFifoReader(const CFifoReader&) = delete;
    CFifoReader& operator=(const CFifoReader&) = delete;

    std::string Received()
    {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        return got;
    }

private:
    int m_fd;
};

class OutputTargetTest : public ::testing::Test {
protected:
    // Makes a device node of the given type and numbers in the test's folder:
    // only root may, and a private node keeps the system's own out of harm's way.
    bool MakeDevice(const std::string& name, mode_t type, unsigned major, unsigned minor)
    {
        return ::mknod((m_folder / name).c_str(), type | 0666, makedev(major, minor)) == 0;
    }

    TempFolder m_folder;
};

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

uid_t OwnerOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

NotAFile RefusedAs(const Saved<>& saved)
{
    return saved ? NotAFile::None : saved.error().notAFile;
}

TEST_F(OutputTargetTest, AFifoOrALinkToOneIsWrittenToAsAStreamAndStays)
{
    ASSERT_EQ(::mkfifo((m_folder / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink(m_folder / "pipe.png", m_folder / "link.png");
    const std::vector<uint8_t> png = test::PngBytes(Sample());
    const std::vector<uint8_t> bmp = test::BmpBytes(Sample());
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
    };
    for (const Case& c : { Case { "pipe.png", png }, Case { "link.png", png }, Case { "link.bmp", bmp } }) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "link.bmp")
            fs::create_symlink(m_folder / "pipe.png", m_folder / c.name);
        CFifoReader reader(m_folder / "pipe.png");
        const Saved<> saved = SavePicture(Sample(), m_folder / c.name);
        EXPECT_EQ(OutcomeOf(saved), Outcome::Saved);
        EXPECT_EQ(reader.Received(), std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(TypeOf(m_folder / "pipe.png"), S_IFIFO);
        EXPECT_TRUE(fs::is_symlink(m_folder / "link.png"));
    }
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "link.bmp", "link.png", "pipe.png" }));
}

// The window must not hang on a FIFO that nobody reads; the command line waits, as ">" does.
TEST_F(OutputTargetTest, AFifoWithoutAReaderIsRefusedWhenAReaderIsRequired)
{
    ASSERT_EQ(::mkfifo((m_folder / "pipe.png").c_str(), 0600), 0);
    const Saved<> saved = SavePicture(Sample(), m_folder / "pipe.png", { .fifo = FifoReader::Required });
    EXPECT_EQ(OutcomeOf(saved), Outcome::Failed);
    EXPECT_EQ(SystemErrorOf(saved), ENXIO);
    EXPECT_EQ(TypeOf(m_folder / "pipe.png"), S_IFIFO);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "pipe.png" });
}

TEST_F(OutputTargetTest, WhatIsNeitherAFileNorAStreamIsRefusedAndKept)
{
    fs::create_directory(m_folder / "folder.png");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = m_folder / "socket.png";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A terminal takes bytes, but a picture there is only noise, as for -o -.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    fs::create_symlink(::ptsname(terminal), m_folder / "terminal.png");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(MakeDevice("disk.png", S_IFBLK, 7, 0)); // a loop device's numbers
    }

    struct Case {
        const char* name;
        mode_t type; // what stands there, before and after
        int error;
        NotAFile refused;
    };
    const Case cases[] = {
        { "folder.png", S_IFDIR, EISDIR, NotAFile::None },
        { "socket.png", S_IFSOCK, 0, NotAFile::Socket },
        { "terminal.png", S_IFCHR, 0, NotAFile::Terminal },
        { "disk.png", S_IFBLK, 0, NotAFile::BlockDevice },
    };
    for (const Case& c : cases) {
        if (c.type == S_IFBLK && !root)
            continue;
        SCOPED_TRACE(c.name);
        const Saved<> saved = SavePicture(Sample(), m_folder / c.name);
        EXPECT_EQ(OutcomeOf(saved), Outcome::Failed);
        EXPECT_EQ(SystemErrorOf(saved), c.error);
        EXPECT_EQ(saved ? NotAFile::None : saved.error().notAFile, c.refused);
        EXPECT_EQ(TypeOf(m_folder / c.name), c.type);
    }
    char noise[16];
    EXPECT_EQ(::read(terminal, noise, sizeof noise), -1); // nothing reached the terminal
    ::close(terminal);
    ::close(listening);
    EXPECT_TRUE(fs::is_empty(m_folder / "folder.png"));
    const size_t expected = root ? 4 : 3;
    EXPECT_EQ(m_folder.Names().size(), expected); // no temporary file left
    if (!root)
        GTEST_SKIP() << "the block device case needs root, to make a device node";
}

TEST_F(OutputTargetTest, ACharacterDeviceTakesThePictureAndStaysADevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a device node of its own";
    ASSERT_TRUE(MakeDevice("null", S_IFCHR, 1, 3));
    ASSERT_TRUE(MakeDevice("full", S_IFCHR, 1, 7));
    fs::create_symlink(m_folder / "null", m_folder / "out.png");
    fs::create_symlink(m_folder / "full", m_folder / "full.png");
    EXPECT_EQ(OutcomeOf(SavePicture(Sample(), m_folder / "out.png")), Outcome::Saved);
    // /dev/full's numbers: every write fails as on a full disk, and that is said.
    const Saved<> full = SavePicture(Sample(), m_folder / "full.png");
    EXPECT_EQ(OutcomeOf(full), Outcome::Failed);
    EXPECT_EQ(SystemErrorOf(full), ENOSPC);
    for (const char* device : { "null", "full" })
        EXPECT_EQ(TypeOf(m_folder / device), S_IFCHR) << device;
    EXPECT_TRUE(fs::is_symlink(m_folder / "out.png"));
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "full", "full.png", "null", "out.png" }));
}

// The atomic writer alone, as the face cache uses it, never renames over what is not a file.
TEST_F(OutputTargetTest, TheAtomicWriterReplacesOnlyRegularFiles)
{
    ASSERT_EQ(::mkfifo((m_folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(m_folder / "pipe", m_folder / "link");
    fs::create_directory(m_folder / "folder");
    const uint8_t bytes[] = { 'x' };
    EXPECT_EQ(SystemErrorOf(WriteFileAtomically(m_folder / "pipe", bytes)), EEXIST);
    EXPECT_EQ(SystemErrorOf(WriteFileAtomically(m_folder / "link", bytes)), EEXIST);
    EXPECT_EQ(SystemErrorOf(WriteFileAtomically(m_folder / "folder", bytes)), EISDIR);
    EXPECT_EQ(TypeOf(m_folder / "pipe"), S_IFIFO);
    EXPECT_TRUE(fs::is_symlink(m_folder / "link"));
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "folder", "link", "pipe" }));
}

// What the process was given as a descriptor, named /dev/fd/N, /proc/self/fd/N
// and the like, is written as "-o -" writes standard output, whatever the
// name's link reads ("pipe:[N]" for a pipe).
TEST_F(OutputTargetTest, AnOwnDescriptorGetsThePictureByEveryNameForIt)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string fd = std::to_string(ends[1]);
    fs::create_symlink("/proc/self/fd/" + fd, m_folder / "link.png");
    const std::vector<uint8_t> png = test::PngBytes(Sample());
    for (const std::string& name : { "/dev/fd/" + fd, "/proc/self/fd/" + fd, "/proc/" + std::to_string(::getpid()) + "/fd/" + fd,
             "/proc/thread-self/fd/" + fd, m_folder / "link.png" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OutcomeOf(SavePicture(Sample(), name, { .format = ImageFormat::Png })), Outcome::Saved);
        std::string got(png.size() + 1, '\0');
        const ssize_t n = ::read(ends[0], got.data(), got.size());
        got.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
        EXPECT_EQ(got, std::string(png.begin(), png.end()));
    }
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "link.png" });
}

// A regular file behind a descriptor is written where the descriptor stands,
// as "-o -" writes it, never replaced by another file of the name it had.
TEST_F(OutputTargetTest, AFileBehindADescriptorIsWrittenWhereTheDescriptorStands)
{
    const std::vector<uint8_t> png = test::PngBytes(Sample());
    const std::string picture(png.begin(), png.end());
    struct Case {
        const char* what;
        int flags;
        off_t at;
        std::string expected;
    };
    const Case cases[] = {
        { "appended to", O_WRONLY | O_APPEND, 0, "0123456789" + picture },
        { "at its offset", O_WRONLY, 4, "0123" + picture },
        { "read and written", O_RDWR, 10, "0123456789" + picture },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_folder / "log.bin";
        std::ofstream(path, std::ios::binary) << "0123456789";
        const ino_t inode = InodeOf(path);
        const int fd = ::open(path.c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, c.at, SEEK_SET), c.at);
        const Saved<> saved = SavePicture(Sample(), "/proc/self/fd/" + std::to_string(fd), { .format = ImageFormat::Png });
        ::close(fd);
        EXPECT_EQ(OutcomeOf(saved), Outcome::Saved);
        EXPECT_EQ(ReadText(path), c.expected);
        EXPECT_EQ(InodeOf(path), inode);
    }
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "log.bin" });
}

// A terminal is refused as for -o -; a descriptor open only for reading
// cannot be written, and its file is not replaced under its name either.
TEST_F(OutputTargetTest, AnOwnDescriptorThatTakesNoPictureIsRefused)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int slave = ::open(::ptsname(terminal), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    std::ofstream(m_folder / "read-only.bin") << "kept";
    const ino_t inode = InodeOf(m_folder / "read-only.bin");
    const int reading = ::open((m_folder / "read-only.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    struct Case {
        const char* what;
        int fd;
        int error;
        NotAFile refused;
    };
    const Case cases[] = {
        { "terminal", slave, 0, NotAFile::Terminal },
        { "read only", reading, EBADF, NotAFile::None },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "/dev/fd/" + std::to_string(c.fd);
        const Saved<> saved = SavePicture(Sample(), name, { .format = ImageFormat::Png });
        EXPECT_EQ(OutcomeOf(saved), Outcome::Failed);
        EXPECT_EQ(SystemErrorOf(saved), c.error);
        EXPECT_EQ(RefusedAs(saved), c.refused);
        // The atomic writer has nothing it could replace there.
        const uint8_t bytes[] = { 'x' };
        EXPECT_EQ(SystemErrorOf(WriteFileAtomically(name, bytes)), EEXIST);
    }
    char noise[16];
    EXPECT_EQ(::read(terminal, noise, sizeof noise), -1); // nothing reached the terminal
    EXPECT_EQ(ReadText(m_folder / "read-only.bin"), "kept");
    EXPECT_EQ(InodeOf(m_folder / "read-only.bin"), inode);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "read-only.bin" });
    ::close(reading);
    ::close(slave);
    ::close(terminal);
}

// In a folder that everyone may write and only owners may clean up, as /tmp,
// root follows only its own links and the folder owner's, at every step, and
// writes no other user's file or FIFO: a planted link would otherwise lead
// root's picture over a file of root's, into a device or into a private
// folder, and a planted file would be root's to write.
TEST_F(OutputTargetTest, InASharedFolderOnlyOwnAndTheFolderOwnersLinksAndFilesAreWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files and links of other users";
    constexpr uid_t kFolderOwner = 65533;
    constexpr uid_t kOtherUser = 65534;
    const std::string shared = m_folder / "shared";
    const std::string unsticky = m_folder / "open"; // everyone may write, but not sticky
    const std::string secret = m_folder / "private/secret.png";
    fs::create_directory(shared);
    fs::create_directory(unsticky);
    fs::create_directory(m_folder / "private");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(unsticky.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((m_folder / "private").c_str(), 0700), 0);
    std::ofstream(secret) << "secret";
    ASSERT_TRUE(MakeDevice("full", S_IFCHR, 1, 7)); // /dev/full's numbers: a write would fail, not vanish
    const auto makeLink = [](const std::string& to, const std::string& at, uid_t owner) {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
        ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
    };
    const auto makeFile = [](const std::string& at, uid_t owner) {
        std::ofstream(at) << "theirs";
        ASSERT_EQ(::chown(at.c_str(), owner, owner), 0) << at;
    };
    makeLink(m_folder / "private/own.png", shared + "/own.png", 0);
    makeLink(m_folder / "private/owners.png", shared + "/owners.png", kFolderOwner);
    makeLink(m_folder / "private/open.png", unsticky + "/others.png", kOtherUser);
    makeLink(secret, shared + "/secret.png", kOtherUser);
    makeLink(m_folder / "full", shared + "/device.png", kOtherUser);
    makeLink(m_folder / "private/new.png", shared + "/dangling.png", kOtherUser);
    makeLink(shared + "/secret.png", m_folder / "through.png", 0); // own link, to another's
    makeFile(shared + "/file.png", kOtherUser);
    makeFile(shared + "/owners-file.png", kFolderOwner);
    ASSERT_EQ(::mkfifo((shared + "/pipe.png").c_str(), 0666), 0);
    ASSERT_EQ(::chown((shared + "/pipe.png").c_str(), kOtherUser, kOtherUser), 0);
    CFifoReader reader(shared + "/pipe.png"); // so that a write would not wait, but arrive

    struct Case {
        std::string name;
        NotAFile refused; // None: saved
        std::string written; // the file the picture lands in when saved
    };
    const Case cases[] = {
        { shared + "/own.png", NotAFile::None, m_folder / "private/own.png" },
        { shared + "/owners.png", NotAFile::None, m_folder / "private/owners.png" },
        { unsticky + "/others.png", NotAFile::None, m_folder / "private/open.png" },
        { shared + "/owners-file.png", NotAFile::None, shared + "/owners-file.png" },
        { shared + "/secret.png", NotAFile::OtherUsersLink, {} },
        { shared + "/device.png", NotAFile::OtherUsersLink, {} },
        { shared + "/dangling.png", NotAFile::OtherUsersLink, {} },
        { m_folder / "through.png", NotAFile::OtherUsersLink, {} },
        { shared + "/file.png", NotAFile::OtherUsersFile, {} },
        { shared + "/pipe.png", NotAFile::OtherUsersFile, {} },
    };
    const std::vector<uint8_t> png = test::PngBytes(Sample());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Saved<> saved = SavePicture(Sample(), c.name);
        EXPECT_EQ(OutcomeOf(saved), c.refused == NotAFile::None ? Outcome::Saved : Outcome::Failed);
        EXPECT_EQ(RefusedAs(saved), c.refused);
        if (!c.written.empty()) {
            EXPECT_EQ(ReadText(c.written), std::string(png.begin(), png.end()));
        }
        // The face cache's writer follows the same rule.
        if (c.refused != NotAFile::None) {
            const uint8_t bytes[] = { 'x' };
            EXPECT_EQ(RefusedAs(WriteFileAtomically(c.name, bytes)), c.refused);
        }
    }
    EXPECT_EQ(OwnerOf(shared + "/owners-file.png"), kFolderOwner);
    EXPECT_EQ(ReadText(secret), "secret");
    EXPECT_EQ(ReadText(shared + "/file.png"), "theirs");
    EXPECT_EQ(OwnerOf(shared + "/file.png"), kOtherUser);
    EXPECT_EQ(TypeOf(shared + "/pipe.png"), S_IFIFO);
    EXPECT_EQ(reader.Received(), "");
    EXPECT_EQ(fs::exists(m_folder / "private/new.png"), false);
    EXPECT_EQ(NamesIn(m_folder / "private"), (std::vector<std::string> { "open.png", "own.png", "owners.png", "secret.png" }));
    EXPECT_EQ(NamesIn(shared), (std::vector<std::string> { "dangling.png", "device.png", "file.png", "own.png",
                                             "owners-file.png", "owners.png", "pipe.png", "secret.png" }));
}

} // namespace
} // namespace kanapix
