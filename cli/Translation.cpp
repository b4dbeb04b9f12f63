#include "cli/Translation.h"

#include "export/FileSystem.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <libintl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kanapix {

namespace {

bool g_translate = false;

// Ours is a few dozen KiB; a file much larger is no catalogue of ours.
constexpr size_t kMaxCatalogueBytes = 4 << 20;

// A message catalogue's 32-bit words are in the byte order of the machine
// that wrote it, which its first word tells.
class CCatalogueWords {
public:
    explicit CCatalogueWords(std::string_view mo)
        : m_mo(mo)
        , m_bigEndian(mo.size() >= 4 && WordAt(mo, 0, false) == 0xDE120495)
    {
    }
    bool HasMagic() const { return m_mo.size() >= 4 && Word(0) == 0x950412DE; }
    // The word at offset; callers see that it is inside.
    uint32_t Word(uint64_t at) const { return WordAt(m_mo, at, m_bigEndian); }
    bool Fits(uint64_t at, uint64_t bytes) const { return at + bytes <= m_mo.size(); }
    char At(uint64_t at) const { return m_mo[at]; }

private:
    static uint32_t WordAt(std::string_view mo, uint64_t at, bool bigEndian)
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word = word << 8 | static_cast<unsigned char>(mo[at + (bigEndian ? i : 3 - i)]);
        return word;
    }

    std::string_view m_mo;
    bool m_bigEndian;
};

bool IsPrime(uint32_t n)
{
    if (n < 2)
        return false;
    for (uint32_t d = 2; d <= n / d; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// What gettext would make of the catalogue at path: nothing to fear when
// there is nothing it could open; otherwise a regular file, read whole, that
// IsSoundMessageCatalogue accepts. A FIFO is never opened blocking.
bool MayBeRead(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return true; // gettext's open fails the same way
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMaxCatalogueBytes)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true; // nor can gettext open it
    std::string mo;
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, kMaxCatalogueBytes, mo).has_value();
    ::close(fd);
    return read && IsSoundMessageCatalogue(mo);
}

// gettext opens folder/NAME/LC_MESSAGES/kanapix-render.mo for each NAME its
// language list (LANGUAGE, else the locale) gives, with each name's variants
// (ja_JP.UTF-8, ja_JP.utf8, ja_JP, ja) and what locale.alias makes of them,
// going on to the next when a message is missing; and it believes every
// offset it reads there. Rather than retrace those rules, every catalogue of
// ours in the folder is checked, "." and ".." included (LANGUAGE=.. leads
// there); a name with a slash could lead anywhere, and is not followed.
bool CataloguesAreSound(const std::string& folder)
{
    const char* languages = std::getenv("LANGUAGE");
    const char* locale = std::setlocale(LC_MESSAGES, nullptr);
    if ((languages && std::strchr(languages, '/')) || (locale && std::strchr(locale, '/')))
        return false;
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return errno == ENOENT || errno == ENOTDIR; // with no folder there is no catalogue
    bool sound = true;
    while (const dirent* entry = ::readdir(entries)) {
        sound = MayBeRead(folder + "/" + entry->d_name + "/LC_MESSAGES/" + kTextDomain + ".mo");
        if (!sound)
            break;
    }
    ::closedir(entries);
    return sound;
}

// Beside the program (../share/locale), so that a copy unpacked anywhere
// finds its own catalogues; where they were installed when it has none.
std::string CatalogueFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path().parent_path() / "share" / "locale";
        if (std::filesystem::is_directory(beside, error))
            return beside;
    }
    return KANAPIX_LOCALE_DIR;
}

// Done at the first message rather than at the start: most runs say nothing,
// and loading the locale costs a picture of kana a twentieth of its time.
// False when the messages stay English.
bool BindCatalogue()
{
    const int savedErrno = errno;
    // LC_MESSAGES alone: the other categories would change how fontconfig
    // and the conversions behave, and the picture must not follow the locale.
    std::setlocale(LC_MESSAGES, "");
    const char* locale = std::setlocale(LC_MESSAGES, nullptr);
    const std::string folder = CatalogueFolder();
    // In the C locale gettext reads no catalogue at all.
    const bool sound = (locale && std::strcmp(locale, "C") == 0) || CataloguesAreSound(folder);
    if (sound) {
        bindtextdomain(kTextDomain, folder.c_str());
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        // strerror's words come from the C library's catalogue, in the same
        // language; with LC_CTYPE left as C they would be question marks.
        bind_textdomain_codeset("libc", "UTF-8");
    } else {
        // strerror's words too, so that no line mixes two languages.
        std::setlocale(LC_MESSAGES, "C");
    }
    errno = savedErrno;
    return sound;
}

bool Bound()
{
    // The first message, on whichever thread: later ones find it done.
    static const bool bound = g_translate && BindCatalogue();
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

bool IsSoundMessageCatalogue(std::string_view mo)
{
    // The header: magic, revision, the number of strings, where the tables
    // of originals and translations start, the hash table's size and start;
    // from minor revision 1 on, five words about strings that differ by
    // system, whose tables gettext reads only when there are such strings.
    const CCatalogueWords words(mo);
    if (!words.Fits(0, 28) || !words.HasMagic() || words.Word(4) >> 16 > 1)
        return false;
    if ((words.Word(4) & 0xFFFF) != 0 && (!words.Fits(0, 48) || words.Word(36) != 0))
        return false;
    const uint64_t count = words.Word(8);
    // Each entry a string's length and offset; the string ends in a NUL
    // that its length does not count.
    const auto stringsInside = [&](uint64_t table) {
        if (!words.Fits(table, count * 8))
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t length = words.Word(table + i * 8);
            const uint64_t offset = words.Word(table + i * 8 + 4);
            if (!words.Fits(offset, length + 1) || words.At(offset + length) != '\0')
                return false;
        }
        return true;
    };
    if (!stringsInside(words.Word(12)) || !stringsInside(words.Word(16)))
        return false;
    // gettext searches the originals themselves when the hash table has
    // fewer than three entries. Otherwise it probes the table until it
    // meets the message or an empty entry, by steps shorter than the table:
    // only a prime size lets the steps reach every entry, so one entry must
    // be empty, and each other must name a string there is.
    const uint64_t hashSize = words.Word(20);
    const uint64_t hashTable = words.Word(24);
    if (hashSize <= 2)
        return true;
    if (!words.Fits(hashTable, hashSize * 4) || !IsPrime(static_cast<uint32_t>(hashSize)))
        return false;
    bool empty = false;
    for (uint64_t i = 0; i < hashSize; ++i) {
        const uint32_t string = words.Word(hashTable + i * 4);
        if (string > count)
            return false;
        empty = empty || string == 0;
    }
    return empty;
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
