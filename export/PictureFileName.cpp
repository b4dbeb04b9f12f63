#include "export/PictureFileName.h"

#include "render/text/TextEncoding.h"

namespace kanapix {

namespace {

constexpr size_t kMaxNameBytes = 200;

bool IsRefused(char32_t c)
{
    return c < 0x20 || c == 0x7F || std::u32string_view(U"/\\:*?\"<>|").find(c) != std::u32string_view::npos;
}

// Trimmed from both ends: a leading dot hides the file, a trailing dot or
// space is dropped by Windows.
bool IsTrimmed(char32_t c)
{
    return c == U' ' || c == U'.' || c == U'\u3000';
}

} // namespace

std::string PictureFileName(std::string_view utf8Text)
{
    std::u32string line;
    while (!utf8Text.empty() && utf8Text.front() != '\n' && utf8Text.front() != '\r') {
        const Utf8Sequence sequence = DecodeUtf8(utf8Text);
        const char32_t c = sequence.length == 0 ? U'_' : sequence.codePoint;
        line += IsRefused(c) ? U'_' : c;
        utf8Text.remove_prefix(sequence.length == 0 ? 1 : sequence.length);
    }
    const size_t first = line.find_first_not_of(U" .\u3000");
    line.erase(0, first == std::u32string::npos ? line.size() : first);
    while (!line.empty() && IsTrimmed(line.back()))
        line.pop_back();

    std::string name;
    for (const char32_t c : line) {
        const std::string bytes = CodePointToUtf8(c);
        if (name.size() + bytes.size() > kMaxNameBytes)
            break;
        name += bytes;
    }
    // Cut short, the name may end in what would be trimmed.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    return (name.empty() ? std::string("kanapix") : name) + ".png";
}

} // namespace kanapix
