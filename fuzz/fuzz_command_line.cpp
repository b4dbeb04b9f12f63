// kanapix-render as a whole, in memory: the input is a command line and
// what standard input holds, and every file it writes stays in memory.
//
// Input: the first byte is the number of arguments (modulo 16), then each
// argument ends with a NUL; the rest is standard input (a text, or a batch).
//
// What must hold, besides no crash: the exit status is 0, 1 or 2; a single
// picture that failed (1 or 2) left no file; every file written is a whole
// PNG or BMP; no temporary file is left behind.
#include "cli/RenderCommand.h"
#include "export/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kanapix::CFileSystem;

// Descriptors far beyond any the process has, so that the real calls the
// writer still makes on them (fchmod, say) fail instead of touching a file.
constexpr int kFirstFakeDescriptor = INT_MAX / 2;

class CMemoryFileSystem : public CFileSystem {
public:
    explicit CMemoryFileSystem(std::string_view input)
        : m_input(input)
    {
    }

    int Access(const std::string&, int) override { return 0; }
    int CreateNew(const std::string& path, mode_t) override
    {
        if (m_files.contains(path) || PathOfOpen(path)) {
            errno = EEXIST;
            return -1;
        }
        const int fd = m_next++;
        m_open[fd] = { path, {} };
        return fd;
    }
    // No stream, and no batch file from the disk: only what this run made.
    int OpenExisting(const std::string&, int) override
    {
        errno = EACCES;
        return -1;
    }
    ssize_t Read(int fd, void* data, size_t size) override
    {
        if (fd != STDIN_FILENO) {
            errno = EBADF;
            return -1;
        }
        const size_t n = std::min(size, m_input.size() - m_read);
        std::memcpy(data, m_input.data() + m_read, n);
        m_read += n;
        return static_cast<ssize_t>(n);
    }
    bool IsTerminal(int) override { return false; }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (fd == STDOUT_FILENO) {
            m_standardOutput.append(static_cast<const char*>(data), size);
            return static_cast<ssize_t>(size);
        }
        const auto file = m_open.find(fd);
        if (file == m_open.end()) {
            errno = EBADF;
            return -1;
        }
        file->second.second.append(static_cast<const char*>(data), size);
        return static_cast<ssize_t>(size);
    }
    int Sync(int) override { return 0; }
    int Close(int fd) override
    {
        const auto file = m_open.find(fd);
        if (file == m_open.end()) {
            errno = EBADF;
            return -1;
        }
        m_files[file->second.first] = std::move(file->second.second);
        m_open.erase(file);
        return 0;
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        const auto file = m_files.find(from);
        if (file == m_files.end()) {
            errno = ENOENT;
            return -1;
        }
        std::string bytes = std::move(file->second);
        m_files.erase(file);
        m_files[to] = std::move(bytes);
        return 0;
    }
    int Remove(const std::string& path) override
    {
        if (m_files.erase(path) == 0) {
            errno = ENOENT;
            return -1;
        }
        return 0;
    }

    const std::map<std::string, std::string>& Files() const { return m_files; }
    const std::string& StandardOutput() const { return m_standardOutput; }
    bool AnyOpen() const { return !m_open.empty(); }

private:
    bool PathOfOpen(const std::string& path) const
    {
        for (const auto& [fd, file] : m_open)
            if (file.first == path)
                return true;
        return false;
    }

    std::string_view m_input;
    size_t m_read { 0 };
    int m_next { kFirstFakeDescriptor };
    std::map<int, std::pair<std::string, std::string>> m_open;
    std::map<std::string, std::string> m_files;
    std::string m_standardOutput;
};

bool IsPicture(const std::string& bytes)
{
    return bytes.starts_with("\x89PNG\r\n\x1A\n") || bytes.starts_with("BM");
}

bool IsTemporaryName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return name.starts_with('.') && name.ends_with(".tmp");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No face cache: it is the one file the command line writes outside the seam.
    ::unsetenv("HOME");
    ::unsetenv("XDG_CACHE_HOME");
    static std::ostringstream discarded;
    std::cerr.rdbuf(discarded.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> arguments;
    for (int i = 0; i < data[0] % 16; ++i) {
        const size_t end = rest.find('\0');
        if (end == std::string_view::npos)
            return 0;
        arguments.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());

    CMemoryFileSystem fileSystem(rest);
    const int status = kanapix::RunRenderCommand(argv, fileSystem);
    // Forget what the discarded messages took.
    std::cerr.clear();

    if (status < 0 || status > 2)
        __builtin_trap();
    if (fileSystem.AnyOpen())
        __builtin_trap();
    bool batch = false;
    for (const std::string& argument : arguments)
        batch = batch || argument.starts_with("--batch");
    if (status != 0 && !batch && !fileSystem.Files().empty())
        __builtin_trap();
    for (const auto& [path, bytes] : fileSystem.Files())
        if (IsTemporaryName(path) || !IsPicture(bytes))
            __builtin_trap();
    return 0;
}
