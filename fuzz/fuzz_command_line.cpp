// kanapix-render as a whole, in memory: the input is a command line, the
// files it may name and what standard input holds; every file it writes
// stays in memory and is decoded and held against the picture it should show.
//
// Input: the first byte holds the number of arguments (its low four bits),
// the number of named files (the next two) and whether standard error (bit 6)
// and standard output (bit 7) are terminals. Then each argument, ending with
// a NUL; then each named file: its name ending with a NUL, its length in two
// bytes (low byte first), its bytes; the rest is standard input. Reads come
// in short pieces, as from a pipe, so that lines and marks are cut anywhere.
//
// A file named "faces" is also the face cache: before the run it is written
// where the command looks for one (a folder of this process's own), "@" and
// a line break at its start standing for this machine's fingerprint, so that
// the cache's answers are believed.
//
// What must hold, besides no crash: the exit status is 0, 1 or 2, and 2 for
// a command line that does not parse; nothing is left open, and no temporary
// file behind; a single picture that failed left no file, and one that was
// made is there; a batch with a line that names no picture fails, and one
// that succeeds wrote every line's file. Every file written decodes whole (a
// PNG through libpng, a BMP through our own reader) to the picture of the
// last line that named it, as made in-process from the same text and
// options. Every line on standard error is one message, starting with the
// program's name, and holds no control character. A face cache written back
// parses again.
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/LineReader.h"
#include "cli/OutputTarget.h"
#include "cli/PictureMaker.h"
#include "cli/RenderCommand.h"
#include "export/FileSystem.h"
#include "fuzz/DecodedPicture.h"
#include "fuzz/Require.h"
#include "render/text/CodePoints.h"
#include "render/fonts/FaceCache.h"
#include "render/fonts/FontEngine.h"
#include "render/fonts/FontList.h"
#include "render/text/TextEncoding.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kanapix;

// Descriptors far beyond any the process has, so that the real calls the
// writer still makes on them (fchmod, say) fail instead of touching a file.
constexpr int kFirstFakeDescriptor = INT_MAX / 2;

constexpr std::string_view kFaceCacheFile = "faces";
constexpr std::string_view kCurrentFingerprint = "@\n";

struct Input {
    std::vector<std::string> arguments;
    std::map<std::string, std::string, std::less<>> files;
    std::string_view standardInput;
    bool errorIsTerminal { false };
    bool outputIsTerminal { false };
};

std::optional<Input> ParseInput(std::string_view data)
{
    if (data.empty())
        return std::nullopt;
    Input input;
    const auto header = static_cast<uint8_t>(data[0]);
    input.errorIsTerminal = header & 0x40;
    input.outputIsTerminal = header & 0x80;
    data.remove_prefix(1);
    const auto cut = [&data]() -> std::optional<std::string> {
        const size_t end = data.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string piece(data.substr(0, end));
        data.remove_prefix(end + 1);
        return piece;
    };
    for (int i = 0; i < (header & 0x0F); ++i) {
        std::optional<std::string> argument = cut();
        if (!argument)
            return std::nullopt;
        input.arguments.push_back(std::move(*argument));
    }
    for (int i = 0; i < (header >> 4 & 3); ++i) {
        std::optional<std::string> name = cut();
        if (!name || data.size() < 2)
            return std::nullopt;
        const size_t length = std::min<size_t>(static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8, data.size() - 2);
        input.files[*name] = data.substr(2, length);
        data.remove_prefix(2 + length);
    }
    input.standardInput = data;
    return input;
}

class CMemoryFileSystem : public CFileSystem {
public:
    explicit CMemoryFileSystem(const Input& input)
        : m_input(input)
    {
        m_reading[STDIN_FILENO] = { input.standardInput, 0 };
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
    // The input's files, for reading; nothing here is a stream to write to.
    int OpenExisting(const std::string& path, int flags) override
    {
        const auto file = m_input.files.find(path);
        if (file == m_input.files.end()) {
            errno = ENOENT;
            return -1;
        }
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        const int fd = m_next++;
        m_reading[fd] = { file->second, 0 };
        return fd;
    }
    ssize_t Read(int fd, void* data, size_t size) override
    {
        const auto file = m_reading.find(fd);
        if (file == m_reading.end()) {
            errno = EBADF;
            return -1;
        }
        auto& [bytes, at] = file->second;
        static constexpr size_t kPieces[] = { 1, 3, 64, 2, 4096, 7 };
        const size_t n = std::min({ size, bytes.size() - at, kPieces[m_reads++ % std::size(kPieces)] });
        std::memcpy(data, bytes.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    }
    bool IsTerminal(int fd) override
    {
        return (fd == STDERR_FILENO && m_input.errorIsTerminal) || (fd == STDOUT_FILENO && m_input.outputIsTerminal);
    }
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
        if (fd != STDIN_FILENO && m_reading.erase(fd) != 0)
            return 0;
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
    bool AnyOpen() const { return !m_open.empty() || m_reading.size() > 1; }

private:
    bool PathOfOpen(const std::string& path) const
    {
        for (const auto& [fd, file] : m_open)
            if (file.first == path)
                return true;
        return false;
    }

    const Input& m_input;
    size_t m_reads { 0 };
    int m_next { kFirstFakeDescriptor };
    std::map<int, std::pair<std::string_view, size_t>> m_reading;
    std::map<int, std::pair<std::string, std::string>> m_open;
    std::map<std::string, std::string> m_files;
    std::string m_standardOutput;
};

bool IsTemporaryName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return name.starts_with('.') && name.ends_with(".tmp");
}

// Whether nothing stands at path on the real file system: then the writer,
// which looks there for links and for what it replaces, wrote path itself.
bool NothingStandsAt(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

std::optional<DecodedPicture> Decode(const std::string& bytes, ImageFormat format)
{
    const std::span file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return format == ImageFormat::Png ? DecodePng(file) : DecodeBmp(file);
}

// A file written where links on the real file system led: whichever format it is in.
bool DecodesAsEither(const std::string& bytes)
{
    return Decode(bytes, ImageFormat::Png) || Decode(bytes, ImageFormat::Bmp);
}

// What a terminal gets besides the messages: the progress line, written
// over itself ("\rkanapix-render: line 120 of 1000") and cleared ("\r\033[K").
std::string WithoutProgress(std::string_view messages)
{
    std::string rest;
    for (size_t at = 0; at < messages.size();) {
        const size_t cr = messages.find('\r', at);
        rest.append(messages.substr(at, cr - at));
        if (cr == std::string_view::npos)
            break;
        const std::string_view from = messages.substr(cr);
        if (from.starts_with("\r\033[K")) {
            at = cr + 4;
        } else if (from.starts_with("\rkanapix-render: line ")) {
            at = std::min(messages.find('\r', cr + 1), messages.size());
        } else {
            rest += '\r';
            at = cr + 1;
        }
    }
    return rest;
}

// Every line one message of the program's, readable and unable to steer a terminal.
void CheckMessages(std::string_view written, bool terminal)
{
    const std::string kept = terminal ? WithoutProgress(written) : std::string(written);
    std::string_view messages = kept;
    REQUIRE(messages.empty() || messages.ends_with('\n'));
    while (!messages.empty()) {
        const std::string_view line = messages.substr(0, messages.find('\n'));
        messages.remove_prefix(line.size() + 1);
        if (line == "Try 'kanapix-render --help'.")
            continue;
        REQUIRE(line.starts_with("kanapix-render: "));
        for (std::string_view rest = line; !rest.empty();) {
            const Utf8Sequence c = DecodeUtf8(rest);
            REQUIRE(c.length > 0 && !IsControl(c.codePoint));
            rest.remove_prefix(c.length);
        }
    }
}

// Where the face cache is put for a run that brings one, and the
// fingerprint that makes it believed.
struct FaceCacheHome {
    std::string folder; // $XDG_CACHE_HOME
    std::string file;
    std::string fingerprint; // the header and the fp lines
};

FaceCacheHome& CacheHome()
{
    static FaceCacheHome home;
    return home;
}

// Made at the first run that brings a cache, so that the many that do not
// leave no folder behind when they end the process.
bool MakeCacheFolder()
{
    FaceCacheHome& home = CacheHome();
    if (!home.folder.empty())
        return true;
    char folder[] = "/tmp/kanapix-fuzz-XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    home.folder = folder;
    home.file = home.folder + "/kanapix/" + std::string(kFaceCacheFile);
    ::mkdir((home.folder + "/kanapix").c_str(), 0700);
    std::atexit([] {
        ::unlink(CacheHome().file.c_str());
        ::rmdir((CacheHome().folder + "/kanapix").c_str());
        ::rmdir(CacheHome().folder.c_str());
    });
    return true;
}

void WriteRealFile(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadRealFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The text of the input's face cache as the command finds it.
std::string FaceCacheText(std::string_view given)
{
    if (!given.starts_with(kCurrentFingerprint))
        return std::string(given);
    return CacheHome().fingerprint + std::string(given.substr(kCurrentFingerprint.size()));
}

// Whether the command left only the cache in its folder, and wrote back, if anything, a cache that parses.
void CheckStoredFaceCache(const std::string& given)
{
    const FaceCacheHome& home = CacheHome();
    const std::string stored = ReadRealFile(home.file);
    REQUIRE(stored == given || CFaceCache::Parse(stored).has_value());
    DIR* folder = ::opendir((home.folder + "/kanapix").c_str());
    REQUIRE(folder != nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        REQUIRE(name == "." || name == ".." || name == kFaceCacheFile);
    }
    ::closedir(folder);
}

// The pictures the command should have made, made again in-process.
class CExpectations {
public:
    explicit CExpectations(const RenderOptions& options)
        : m_maker(options)
    {
    }

    // The picture of the last of texts (in order) that gives one.
    std::optional<CRgbaPicture> LastPicture(const std::vector<std::string>& texts)
    {
        for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
            std::vector<std::string> problems;
            CRgbaPicture picture = m_maker.Make(*text, problems);
            if (picture.IsValid())
                return picture;
        }
        return std::nullopt;
    }

private:
    CPictureMaker m_maker;
};

void CheckSinglePicture(const Input& input, const RenderOptions& options, int status, const CMemoryFileSystem& fileSystem)
{
    const Expected<OutputTarget, std::string> target = ChooseOutput(options.output, options);
    const bool toStandardOutput = target && target->standardOutput;
    if (!target || (toStandardOutput && input.outputIsTerminal)) {
        REQUIRE(status == kExitUsage && fileSystem.Files().empty() && fileSystem.StandardOutput().empty());
        return;
    }
    REQUIRE(fileSystem.Files().size() <= (status == kExitPicture ? 1u : 0u));
    REQUIRE(toStandardOutput ? fileSystem.Files().empty() : fileSystem.StandardOutput().empty());
    if (status != kExitPicture) {
        REQUIRE(fileSystem.StandardOutput().empty());
        return;
    }
    std::string text;
    for (size_t i = 0; i < options.texts.size(); ++i)
        text += (i == 0 ? "" : " ") + options.texts[i];
    if (options.readStandardInput)
        text = StandardInputText(input.standardInput);
    CExpectations expectations(options);
    const std::optional<CRgbaPicture> expected = expectations.LastPicture({ text });
    REQUIRE(expected.has_value());
    if (toStandardOutput) {
        const std::optional<DecodedPicture> shown = Decode(fileSystem.StandardOutput(), target->format);
        REQUIRE(shown && SamePixels(*expected, *shown));
        return;
    }
    if (NothingStandsAt(options.output))
        REQUIRE(fileSystem.Files().contains(options.output));
    // Wherever links led, the one file is the picture.
    for (const auto& [path, bytes] : fileSystem.Files()) {
        const std::optional<DecodedPicture> shown = Decode(bytes, target->format);
        REQUIRE(shown && SamePixels(*expected, *shown));
    }
}

void CheckBatch(const Input& input, const RenderOptions& options, int status, const CMemoryFileSystem& fileSystem)
{
    REQUIRE(fileSystem.StandardOutput().empty());
    const std::string& name = *options.batch;
    const auto file = input.files.find(name);
    if (name != "-" && file == input.files.end()) {
        REQUIRE(status == kExitNoPicture && fileSystem.Files().empty());
        return;
    }
    // Fed whole, where the command read it in pieces.
    CLineReader reader;
    reader.Feed(name == "-" ? input.standardInput : std::string_view(file->second));
    reader.End();
    struct Named {
        ImageFormat format;
        std::vector<std::string> texts;
    };
    std::map<std::string, Named> byPath;
    bool anyRefused = false;
    while (const std::optional<CLineReader::Line> line = reader.Next()) {
        if (line->text.empty() && !line->tooLong)
            continue;
        const Expected<BatchLine, std::string> parsed = line->tooLong ? Unexpected(std::string("too long")) : ParseBatchLine(line->text);
        const Expected<OutputTarget, std::string> target = parsed ? ChooseOutputFile(parsed->output, options) : Unexpected(parsed.error());
        if (!target) {
            anyRefused = true;
            continue;
        }
        Named& named = byPath[parsed->output];
        named.format = target->format;
        named.texts.push_back(parsed->text);
    }
    if (anyRefused)
        REQUIRE(status == kExitNoPicture);
    if (status == kExitPicture)
        for (const auto& [path, named] : byPath)
            REQUIRE(!NothingStandsAt(path) || fileSystem.Files().contains(path));

    CExpectations expectations(options);
    for (const auto& [path, bytes] : fileSystem.Files()) {
        const auto named = byPath.find(path);
        if (named == byPath.end() || !NothingStandsAt(path)) {
            REQUIRE(DecodesAsEither(bytes));
            continue;
        }
        const std::optional<CRgbaPicture> expected = expectations.LastPicture(named->second.texts);
        const std::optional<DecodedPicture> shown = Decode(bytes, named->second.format);
        REQUIRE(expected && shown && SamePixels(*expected, *shown));
    }
}

std::ostringstream& CapturedMessages()
{
    static std::ostringstream messages;
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The command's own cache would be the user's; a run brings its own instead.
    ::unsetenv("HOME");
    ::unsetenv("XDG_CACHE_HOME");
    // Counting a batch's lines reads standard input outside the file system
    // seam: it must not find the fuzzer's own.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    FaceCacheHome& home = CacheHome();
    CFaceCache current;
    current.TakeFingerprint(FontConfigurationPaths());
    home.fingerprint = current.Serialize();
    home.fingerprint.resize(home.fingerprint.size() - std::string_view("end\n").size());
    std::cerr.rdbuf(CapturedMessages().rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Input> input = ParseInput({ reinterpret_cast<const char*>(data), size });
    if (!input)
        return 0;
    std::vector<const char*> argv;
    for (const std::string& argument : input->arguments)
        argv.push_back(argument.c_str());

    const FaceCacheHome& home = CacheHome();
    const auto faces = input->files.find(kFaceCacheFile);
    const bool withFaceCache = faces != input->files.end() && MakeCacheFolder();
    std::string cacheText;
    if (withFaceCache) {
        cacheText = FaceCacheText(faces->second);
        WriteRealFile(home.file, cacheText);
        ::setenv("XDG_CACHE_HOME", home.folder.c_str(), 1);
    }

    CapturedMessages().str({});
    CMemoryFileSystem fileSystem(*input);
    const int status = RunRenderCommand(argv, fileSystem);
    std::cerr.clear();

    REQUIRE(status == kExitPicture || status == kExitNoPicture || status == kExitUsage);
    REQUIRE(!fileSystem.AnyOpen());
    for (const auto& [path, bytes] : fileSystem.Files())
        REQUIRE(!IsTemporaryName(path));
    CheckMessages(CapturedMessages().view(), input->errorIsTerminal);
    if (withFaceCache) {
        CheckStoredFaceCache(cacheText);
        // What the command started from, for the pictures made again below.
        WriteRealFile(home.file, cacheText);
    }

    const Expected<RenderOptions, std::string> parsed = ParseCommandLine(argv);
    if (!parsed) {
        REQUIRE(status == kExitUsage);
    } else if (parsed->action != RenderOptions::Action::Render) {
        REQUIRE(status != kExitUsage);
    } else if (parsed->batch) {
        CheckBatch(*input, *parsed, status, fileSystem);
    } else {
        CheckSinglePicture(*input, *parsed, status, fileSystem);
    }
    if (!parsed || parsed->action != RenderOptions::Action::Render)
        REQUIRE(fileSystem.Files().empty());

    if (withFaceCache) {
        ::unlink(home.file.c_str());
        ::unsetenv("XDG_CACHE_HOME");
        StopFaceLookupCache();
    }
    return 0;
}
