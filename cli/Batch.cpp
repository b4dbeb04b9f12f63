#include "cli/Batch.h"

#include "cli/EncoderPool.h"
#include "cli/LineReader.h"
#include "cli/OutputTarget.h"
#include "cli/PictureMaker.h"
#include "cli/Translation.h"
#include "export/FileSystem.h"
#include "export/SavePicture.h"
#include "render/text/CodePoints.h"
#include "render/text/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <future>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kanapix {

namespace {

// Below this many lines a batch is over before a progress line would help.
constexpr size_t kProgressFromLines = 101;

// Replaces chunk with the next bytes of fd (ReadAll with no room stops after
// the first read that gives any); empty at the end. The errno value when
// reading fails.
Expected<void, int> ReadChunk(int fd, std::string& chunk, CFileSystem& fileSystem = CFileSystem::System())
{
    chunk.clear();
    const Expected<void, ReadError> read = ReadAll(fd, 0, chunk, fileSystem);
    if (!read && !read.error().tooLong)
        return Unexpected(read.error().systemError);
    return {};
}

// The lines of fd from where it stands, which it is put back to, when fd is
// a file: a pipe or a terminal can be read only once.
std::optional<size_t> CountLines(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return std::nullopt;
    CLineReader reader;
    std::string chunk;
    size_t lines = 0;
    bool read = true;
    while ((read = ReadChunk(fd, chunk).has_value()) && !chunk.empty()) {
        reader.Feed(chunk);
        while (reader.Next())
            ++lines;
    }
    reader.End();
    while (reader.Next())
        ++lines;
    // A failed read fails again, and is reported, when the lines are read.
    if (::lseek(fd, start, SEEK_SET) != start || !read)
        return std::nullopt;
    return lines;
}

// "kanapix-render: line 120 of 1000" over itself on a terminal; "line 120"
// when the batch comes through a pipe, whose length is known only at its end.
class CProgress {
public:
    CProgress(bool terminal, std::optional<size_t> lines)
        : m_lines(lines)
        , m_terminal(terminal)
    {
    }

    void At(size_t line)
    {
        if (m_lines && line > *m_lines)
            m_lines.reset(); // the file grew since it was counted
        if (!m_terminal || (m_lines ? *m_lines : line) < kProgressFromLines)
            return;
        // Every line would cost the terminal more than the picture.
        if (line % 10 == 1 || (m_lines && line == *m_lines)) {
            const std::string at = std::to_string(line);
            std::cerr << "\rkanapix-render: "
                      << (m_lines ? Fill(_("line %1 of %2"), { at, std::to_string(*m_lines) }) : Fill(_("line %1"), { at }))
                      << std::flush;
            m_shown = true;
        }
    }

    // Clears the progress line, for a message or the end.
    void Clear()
    {
        if (m_shown)
            std::cerr << "\r\033[K";
    }

private:
    std::optional<size_t> m_lines;
    bool m_terminal;
    bool m_shown { false };
};

// A line on its way: its messages so far, and its file once encoded.
struct PendingLine {
    size_t number { 0 };
    OutputTarget target;
    std::vector<std::string> problems;
    std::optional<std::future<CEncoderPool::Encoded>> encoded;
};

// Why a backslash before the character at the start of s (not empty) is no
// escape, quoting the character itself, or its bytes as \xNN when it is a
// control character or no UTF-8 (quoted after a backslash, those would read
// as escapes of their own).
std::string UnknownEscape(std::string_view s)
{
    const Utf8Sequence character = DecodeUtf8(s);
    if (character.length > 0 && !IsMessageControl(character.codePoint))
        return Fill(_("unknown escape '\\%1' in TEXT (\\n, \\t and \\\\ are known)"), { s.substr(0, character.length) });
    std::string bytes;
    for (const char byte : s.substr(0, std::max<size_t>(character.length, 1))) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(byte));
        bytes += escape;
    }
    return Fill(bytes.size() > 4 ? _("a backslash in TEXT before the bytes %1, which makes no escape (\\n, \\t and \\\\ are known)")
                                 : _("a backslash in TEXT before the byte %1, which makes no escape (\\n, \\t and \\\\ are known)"),
        { bytes });
}

} // namespace

Expected<BatchLine, std::string> ParseBatchLine(std::string_view line)
{
    BatchLine parsed;
    // Past the start, a mark comes of files run together; left in, it would start a file's name.
    if (line.find(kUtf8ByteOrderMark) != std::string_view::npos)
        return Unexpected(std::string(_("a byte-order mark (U+FEFF) in the line; only the batch's first bytes may hold one")));
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return Unexpected(std::string(_("no tab between OUTPUT and TEXT")));
    parsed.output = line.substr(0, tab);
    if (parsed.output.empty())
        return Unexpected(std::string(_("no OUTPUT before the tab")));
    if (parsed.output.find('\0') != std::string::npos)
        return Unexpected(std::string(_("the OUTPUT holds a NUL")));
    const std::string_view text = line.substr(tab + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            parsed.text += text[i];
            continue;
        }
        const char escaped = i + 1 < text.size() ? text[i + 1] : '\0';
        if (escaped == 'n')
            parsed.text += '\n';
        else if (escaped == 't')
            parsed.text += '\t';
        else if (escaped == '\\')
            parsed.text += '\\';
        else
            return Unexpected(i + 1 < text.size()
                    ? UnknownEscape(text.substr(i + 1))
                    : std::string(_("a lone backslash at the end of TEXT (write \\\\ for a backslash)")));
        ++i;
    }
    return parsed;
}

namespace {

// One batch's lines on their way from the reader to their files: each is
// laid out here, encoded on the pool's threads, and written and reported
// in the batch's order.
class CBatchRun {
public:
    CBatchRun(const RenderOptions& options, CFileSystem& fileSystem, CProgress& progress)
        : m_options(options)
        , m_fileSystem(fileSystem)
        , m_progress(progress)
        , m_maker(options)
        , m_cores(std::max(1u, std::thread::hardware_concurrency()))
        , m_encoders(m_cores - 1)
    {
    }

    void Take(const CLineReader::Line& read)
    {
        m_progress.At(read.number);
#ifdef __GLIBC__
        // Every picture frees what the next one allocates again: kept, rather than
        // handed back to the system, its pages are not faulted in anew each time.
        if (read.number == 2) {
            mallopt(M_TRIM_THRESHOLD, 256 << 20);
            mallopt(M_MMAP_THRESHOLD, 32 << 20); // the most glibc takes
        }
#endif
        if (read.text.empty() && !read.tooLong)
            return;
        PendingLine& line = m_pending.emplace_back();
        line.number = read.number;
        const Expected<BatchLine, std::string> parsed = read.tooLong
            ? Unexpected(Fill(_("the line is far too long: more than %1 bytes"), { std::to_string(CLineReader::kMaxLineBytes) }))
            : ParseBatchLine(read.text);
        if (!parsed) {
            line.problems.push_back(parsed.error());
        } else if (Expected<OutputTarget, std::string> target = ChooseOutputFile(parsed->output, m_options); !target) {
            line.problems.push_back(target.error());
        } else {
            CRgbaPicture picture = m_maker.Make(parsed->text, line.problems);
            line.target = std::move(*target);
            if (picture.IsValid())
                line.encoded = m_encoders.Encode(std::move(picture), line.target.format);
        }
        // Enough lines ahead to keep every core busy, few enough to hold little memory.
        const size_t ahead = 2 * size_t { m_cores } + 2;
        while (m_pending.size() > ahead || (!m_pending.empty() && !m_pending.front().encoded)) {
            Finish(m_pending.front());
            m_pending.pop_front();
        }
    }

    // Writes and reports what is still on its way; whether every line gave its file.
    bool End()
    {
        for (PendingLine& line : m_pending)
            Finish(line);
        m_pending.clear();
        m_maker.Finish();
        return m_allWritten;
    }

private:
    void Finish(PendingLine& line)
    {
        bool written = false;
        if (line.encoded) {
            const CEncoderPool::Encoded bytes = m_encoders.Take(*line.encoded);
            const Saved<> sent = bytes ? Deliver(line.target, *bytes, m_fileSystem) : Unexpected(bytes.error());
            written = sent.has_value();
            if (!written)
                line.problems.push_back(SaveFailure(sent.error(), line.target));
        }
        m_allWritten = m_allWritten && written;
        if (!line.problems.empty()) {
            m_progress.Clear();
            for (const std::string& problem : line.problems)
                Complain(*m_options.batch + ":" + std::to_string(line.number) + ": " + problem);
        }
    }

    const RenderOptions& m_options;
    CFileSystem& m_fileSystem;
    CProgress& m_progress;
    CPictureMaker m_maker;
    const unsigned m_cores;
    CEncoderPool m_encoders;
    std::deque<PendingLine> m_pending;
    bool m_allWritten { true };
};

} // namespace

int RunBatch(const RenderOptions& options, CFileSystem& fileSystem)
{
    const std::string& name = *options.batch;
    const bool standardInput = name == "-";
    const auto readFailure = [&](int error) {
        return standardInput ? Fill(_("cannot read standard input: %1"), { SystemErrorText(error) })
                             : Fill(_("cannot read the batch %1: %2"), { name, SystemErrorText(error) });
    };
    const int fd = standardInput ? STDIN_FILENO : fileSystem.OpenExisting(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Complain(readFailure(errno));
        return 1;
    }
    // Only a progress line needs the number of lines: counted without it, a
    // file would be read twice for nothing.
    const bool terminal = fileSystem.IsTerminal(STDERR_FILENO);
    CProgress progress(terminal, terminal ? CountLines(fd) : std::nullopt);
    CBatchRun run(options, fileSystem, progress);

    CLineReader reader;
    std::string chunk;
    int readError = 0;
    for (bool more = true; more;) {
        if (const Expected<void, int> read = ReadChunk(fd, chunk, fileSystem); !read) {
            readError = read.error();
            break;
        }
        more = !chunk.empty();
        if (more)
            reader.Feed(chunk);
        else
            reader.End();
        while (const std::optional<CLineReader::Line> read = reader.Next())
            run.Take(*read);
    }
    if (!standardInput)
        fileSystem.Close(fd);
    const bool allWritten = run.End();
    progress.Clear();
    // The lines before it are done; the rest of the batch is not there to do.
    if (readError != 0)
        Complain(readFailure(readError));
    return allWritten && readError == 0 ? 0 : 1;
}

} // namespace kanapix
