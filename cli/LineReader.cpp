#include "cli/LineReader.h"

#include "render/text/TextEncoding.h"

#include <algorithm>

namespace kanapix {

CLineReader::CLineReader(size_t maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

void CLineReader::Feed(std::string_view bytes)
{
    // The lines handed out go, so that the buffer holds at most one line and a chunk.
    m_buffer.erase(0, m_start);
    m_searched -= m_start;
    m_start = 0;
    m_buffer.append(bytes);
}

void CLineReader::End()
{
    m_ended = true;
}

std::optional<CLineReader::Line> CLineReader::Next()
{
    if (!m_startChecked) {
        const std::string_view first = std::string_view(m_buffer).substr(m_start);
        if (!m_ended && first.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(first))
            return std::nullopt; // the mark may be cut between chunks
        m_startChecked = true;
        if (first.starts_with(kUtf8ByteOrderMark))
            m_start = m_searched = m_start + kUtf8ByteOrderMark.size();
    }
    if (m_afterCr) {
        if (m_start == m_buffer.size() && !m_ended)
            return std::nullopt;
        m_afterCr = false;
        if (m_start < m_buffer.size() && m_buffer[m_start] == '\n')
            m_start = m_searched = m_start + 1;
    }

    const size_t end = m_buffer.find_first_of("\r\n", m_searched);
    if (end != std::string::npos) {
        m_afterCr = m_buffer[end] == '\r';
        return Hand(end);
    }
    m_searched = m_buffer.size();
    if (m_ended)
        return m_start < m_buffer.size() || m_tooLong ? std::optional(Hand(m_buffer.size())) : std::nullopt;
    if (m_buffer.size() - m_start > m_maxLineBytes) {
        // Dropped as it comes, so that a line without end takes no memory.
        m_tooLong = true;
        m_buffer.resize(m_start);
        m_searched = m_start;
    }
    return std::nullopt;
}

// The line from m_start to end, which is its line break or the end of the input.
CLineReader::Line CLineReader::Hand(size_t end)
{
    Line line;
    line.number = ++m_number;
    line.tooLong = m_tooLong || end - m_start > m_maxLineBytes;
    if (!line.tooLong)
        line.text = std::string_view(m_buffer).substr(m_start, end - m_start);
    m_tooLong = false;
    m_start = m_searched = std::min(end + 1, m_buffer.size());
    return line;
}

} // namespace kanapix
