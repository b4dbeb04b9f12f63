#include "cli/Translation.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <libintl.h>
#include <system_error>
#include <vector>

namespace kanapix {

namespace {

bool g_translate = false;

// Done at the first message rather than at the start: most runs say nothing,
// and loading the locale costs a picture of kana a twentieth of its time.
void BindCatalogue()
{
    const int savedErrno = errno;
    // LC_MESSAGES alone: the other categories would change how fontconfig
    // and the conversions behave, and the picture must not follow the locale.
    std::setlocale(LC_MESSAGES, "");
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(KANAPIX_LOCALE_DIR)
                                               : program.parent_path().parent_path() / "share" / "locale";
    bindtextdomain(kTextDomain, folder.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    // strerror's words come from the C library's catalogue, in the same
    // language; with LC_CTYPE left as C they would be question marks.
    bind_textdomain_codeset("libc", "UTF-8");
    errno = savedErrno;
}

bool Bound()
{
    // The first message, on whichever thread: later ones find it done.
    static const bool bound = g_translate && (BindCatalogue(), true);
    return bound;
}

} // namespace

void TranslateMessages()
{
    g_translate = true;
}

const char* _(const char* message)
{
    return Bound() ? dgettext(kTextDomain, message) : message;
}

const char* SystemErrorText(int error)
{
    Bound();
    return std::strerror(error);
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    const std::vector<std::string_view> list(values);
    std::string filled;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < list.size()) {
            filled += list[next - '1'];
            ++i;
        } else if (pattern[i] == '%' && next == '%') {
            filled += '%';
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}

} // namespace kanapix
