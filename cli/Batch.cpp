#include "cli/Batch.h"

#include "cli/PictureMaker.h"
#include "export/FileSystem.h"
#include "export/SavePicture.h"
#include "render/CodePoints.h"
#include "render/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <iostream>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kanapix {

namespace {

// Far more than a batch of many thousand pictures; reading stops here.
constexpr size_t kMaxBatchBytes = size_t { 64 } << 20;

// Below this many lines a batch is over before a progress line would help.
constexpr size_t kProgressFromLines = 101;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads the whole batch, so that its length is known before the first picture.
bool ReadBatch(const std::string& name, std::string& text)
{
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string what = standardInput ? std::string("standard input") : "the batch " + name;
    if (fd < 0) {
        Complain("cannot read " + what + ": " + std::strerror(errno));
        return false;
    }
    const ReadStatus status = ReadAll(fd, kMaxBatchBytes, text);
    const int error = errno;
    if (!standardInput)
        ::close(fd);
    if (status == ReadStatus::TooLong)
        Complain(what + " is far too long: more than " + std::to_string(kMaxBatchBytes) + " bytes");
    else if (status == ReadStatus::Failed)
        Complain("cannot read " + what + ": " + std::strerror(error));
    return status == ReadStatus::Read;
}

// The lines, less a byte-order mark at the start and the CR of CR LF.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// "kanapix-render: line 120 of 1000" over itself on a terminal.
class CProgress {
public:
    explicit CProgress(size_t lines)
        : m_lines(lines)
        , m_shown(lines >= kProgressFromLines && ::isatty(STDERR_FILENO))
    {
    }

    void At(size_t line)
    {
        // Every line would cost the terminal more than the picture.
        if (m_shown && (line % 10 == 1 || line == m_lines))
            std::cerr << "\rkanapix-render: line " << line << " of " << m_lines << std::flush;
    }

    // Clears the progress line, for a message or the end.
    void Clear()
    {
        if (m_shown)
            std::cerr << "\r\033[K";
    }

private:
    size_t m_lines;
    bool m_shown;
};

// Compressing takes most of a picture's time: the other cores encode while
// this thread lays out the next lines and writes the finished files in line
// order, so that the files and messages are those of one line after another.
class CEncoders {
public:
    explicit CEncoders(unsigned helpers)
    {
        // A system that refuses more threads leaves the work to fewer, or to Take alone.
        try {
            for (unsigned i = 0; i < helpers; ++i)
                m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
    CEncoders(const CEncoders&) = delete;
    CEncoders& operator=(const CEncoders&) = delete;
    ~CEncoders()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    std::future<EncodedFile> Encode(CRgbaPicture picture, std::string path)
    {
        std::packaged_task<EncodedFile()> task(
            [picture = std::move(picture), path = std::move(path)] { return EncodeFile(picture, path); });
        std::future<EncodedFile> encoded = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return encoded;
    }

    // Waits for encoded, lending a hand with the queue meanwhile (with no
    // helper threads, this is where every picture is encoded).
    EncodedFile Take(std::future<EncodedFile>& encoded)
    {
        while (encoded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            std::optional<std::packaged_task<EncodedFile()>> task = Next(false);
            if (!task) {
                encoded.wait();
                break;
            }
            (*task)();
        }
        return encoded.get();
    }

private:
    std::optional<std::packaged_task<EncodedFile()>> Next(bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return std::nullopt;
        std::packaged_task<EncodedFile()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        return task;
    }

    void Work()
    {
        while (std::optional<std::packaged_task<EncodedFile()>> task = Next(true))
            (*task)();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<EncodedFile()>> m_tasks;
    bool m_stopping { false };
    std::vector<std::thread> m_threads;
};

// A line on its way: its messages so far, and its file once encoded.
struct PendingLine {
    size_t number { 0 };
    std::string output;
    std::vector<std::string> problems;
    std::optional<std::future<EncodedFile>> encoded;
};

// The character at the start of s (not empty) as a message may quote it:
// itself, or its bytes as \xNN when it is a control character or no UTF-8.
std::string QuotedCharacter(std::string_view s)
{
    const Utf8Sequence character = DecodeUtf8(s);
    if (character.length > 0 && !IsControl(character.codePoint))
        return std::string(s.substr(0, character.length));
    std::string quoted;
    for (const char byte : s.substr(0, std::max<size_t>(character.length, 1))) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(byte));
        quoted += escape;
    }
    return quoted;
}

} // namespace

BatchLine ParseBatchLine(std::string_view line)
{
    BatchLine parsed;
    // Past the start, a mark comes of files run together; left in, it would start a file's name.
    if (line.find(kByteOrderMark) != std::string_view::npos) {
        parsed.error = "a byte-order mark (U+FEFF) in the line; only the batch's first bytes may hold one";
        return parsed;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        parsed.error = "no tab between OUTPUT and TEXT";
        return parsed;
    }
    parsed.output = line.substr(0, tab);
    if (parsed.output.empty()) {
        parsed.error = "no OUTPUT before the tab";
        return parsed;
    }
    if (parsed.output.find('\0') != std::string::npos) {
        parsed.error = "the OUTPUT holds a NUL";
        return parsed;
    }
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
        else {
            parsed.error = i + 1 < text.size()
                ? "unknown escape '\\" + QuotedCharacter(text.substr(i + 1)) + "' in TEXT (\\n, \\t and \\\\ are known)"
                : "a lone backslash at the end of TEXT (write \\\\ for a backslash)";
            parsed.text.clear();
            return parsed;
        }
        ++i;
    }
    return parsed;
}

int RunBatch(const RenderOptions& options)
{
    std::string input;
    if (!ReadBatch(*options.batch, input))
        return 1;
    const std::vector<std::string_view> lines = SplitLines(input);
#ifdef __GLIBC__
    // Every picture frees what the next one allocates again: kept, rather than
    // handed back to the system, its pages are not faulted in anew each time.
    if (lines.size() > 1) {
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // the most glibc takes
    }
#endif

    CPictureMaker maker(options);
    CProgress progress(lines.size());
    bool allWritten = true;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Enough lines ahead to keep every core busy, few enough to hold little memory.
    const size_t ahead = 2 * size_t { cores } + 2;
    std::deque<PendingLine> pending;
    CEncoders encoders(cores - 1);

    const auto finish = [&](PendingLine& line) {
        bool written = false;
        if (line.encoded) {
            const SaveResult saved = WriteEncodedFile(encoders.Take(*line.encoded), line.output, CFileSystem::System());
            written = saved.status == SaveStatus::Saved;
            if (!written)
                line.problems.push_back(SaveFailure(saved, line.output));
        }
        allWritten = allWritten && written;
        if (!line.problems.empty()) {
            progress.Clear();
            for (const std::string& problem : line.problems)
                Complain("line " + std::to_string(line.number) + ": " + problem);
        }
    };

    for (size_t i = 0; i < lines.size(); ++i) {
        progress.At(i + 1);
        if (lines[i].empty())
            continue;
        PendingLine& line = pending.emplace_back();
        line.number = i + 1;
        BatchLine parsed = ParseBatchLine(lines[i]);
        if (!parsed.error.empty()) {
            line.problems.push_back(std::move(parsed.error));
        } else if (std::string problem = OutputFileProblem(parsed.output, options.transparent); !problem.empty()) {
            line.problems.push_back(std::move(problem));
        } else {
            CRgbaPicture picture = maker.Make(parsed.text, line.problems);
            line.output = std::move(parsed.output);
            if (picture.IsValid())
                line.encoded = encoders.Encode(std::move(picture), line.output);
        }
        while (pending.size() > ahead || (!pending.empty() && !pending.front().encoded)) {
            finish(pending.front());
            pending.pop_front();
        }
    }
    for (PendingLine& line : pending)
        finish(line);
    progress.Clear();
    maker.Finish();
    return allWritten ? 0 : 1;
}

} // namespace kanapix
