#pragma once

// LineReader: a batch's bytes, fed in chunks of any size, cut into the
// lines an editor shows, so that a batch of any length takes the memory of
// one line and one chunk.
//
//     CLineReader reader;
//     while (read a chunk)  { reader.Feed(chunk); while (auto line = reader.Next()) ...; }
//     reader.End();           while (auto line = reader.Next()) ...;

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kanapix {

class CLineReader {
public:
    // Far more than any line that names a picture: OUTPUT is a path, TEXT
    // at most 128 bytes of Shift-JIS.
    static constexpr size_t kMaxLineBytes = size_t { 64 } << 10;

    struct Line {
        size_t number { 0 }; // from 1
        // Without its line break; empty when tooLong. Valid until the next
        // call to Feed or Next.
        std::string_view text;
        bool tooLong { false }; // more than the reader's limit; its bytes are gone
    };

    explicit CLineReader(size_t maxLineBytes = kMaxLineBytes);

    // The next bytes of the input. Best fed once Next has no line left.
    void Feed(std::string_view bytes);
    // No bytes follow: a last line without a line break is whole.
    void End();

    // The next whole line, or none until more is fed (or none left after End).
    // LF, CR LF and a lone CR each end a line; a byte-order mark (EF BB BF)
    // is dropped at the very start of the input only.
    std::optional<Line> Next();

private:
    Line Hand(size_t end);

    size_t m_maxLineBytes;
    std::string m_buffer;
    size_t m_start { 0 }; // where the current line starts in m_buffer
    size_t m_searched { 0 }; // up to here m_buffer holds no line break
    size_t m_number { 0 };
    bool m_startChecked { false }; // whether the byte-order mark has been looked for
    bool m_afterCr { false }; // the last line ended with a CR: an LF next is part of that break
    bool m_tooLong { false }; // the current line has passed the limit and is being dropped
    bool m_ended { false };
};

} // namespace kanapix
