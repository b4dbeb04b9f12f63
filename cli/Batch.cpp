#include "cli/Batch.h"

#include "cli/PictureMaker.h"
#include "export/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace kanapix {

namespace {

// Far more than a batch of many thousand pictures; reading stops here.
constexpr size_t kMaxBatchBytes = size_t { 64 } << 20;

// Below this many lines a batch is over before a progress line would help.
constexpr size_t kProgressFromLines = 101;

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
    if (text.starts_with("\xEF\xBB\xBF"))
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

} // namespace

BatchLine ParseBatchLine(std::string_view line)
{
    BatchLine parsed;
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
                ? "unknown escape '\\" + std::string(1, escaped) + "' in TEXT (\\n, \\t and \\\\ are known)"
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

    CPictureMaker maker(options);
    CProgress progress(lines.size());
    bool allWritten = true;
    std::vector<std::string> problems;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        progress.At(number);
        if (lines[i].empty())
            continue;
        problems.clear();
        const BatchLine line = ParseBatchLine(lines[i]);
        bool written = false;
        if (line.error.empty())
            written = maker.Save(line.text, line.output, problems);
        else
            problems.push_back(line.error);
        allWritten = allWritten && written;
        if (!problems.empty()) {
            progress.Clear();
            for (const std::string& problem : problems)
                Complain("line " + std::to_string(number) + ": " + problem);
        }
    }
    progress.Clear();
    maker.Finish();
    return allWritten ? 0 : 1;
}

} // namespace kanapix
