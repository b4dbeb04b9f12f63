/*
 * Turns font lookup results into text and back, and tells whether the environment and files they
 * depend on are still as recorded. The text is a header line, one tab-separated record per line
 * and an end line, and Parse gives up on the whole text at the first record it cannot read.
 * TakeFingerprint and FingerprintIsCurrent both describe the machine through CurrentState, so
 * states are compared as plain strings. The lookups do not look at the fingerprint themselves; a
 * caller checks it before relying on them.
 */
#include "render/fonts/FaceCache.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sys/stat.h>

namespace kanapix {

namespace {

// The number changes whenever a lookup would now give another answer, so
// that a cache written by an older kanapix is not believed.
constexpr std::string_view kHeader = "kanapix-faces 2";
// Stands last, so a text cut off at an earlier line is noticed.
constexpr std::string_view kEnd = "end";

// The variables that change what fontconfig reads or how it matches.
constexpr const char* kVariables[] = { "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "FC_LANG", "LANG", "LC_ALL", "LC_CTYPE" };

// Fields are separated by tabs and lines by line breaks, so control bytes and
// the escape sign itself are written as %XX.
std::string Escape(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test below; the
        // cast lets UTF-8 through unescaped. A tab becomes %09, a percent sign %25.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must be there: for "%4", i + 2 is 2, which is already the size.
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // from_chars stops at the first character that is no hex digit, so "%4G" reads 4 but ends
        // one character early.
        if (error != std::errc() || end != text.data() + i + 3)
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// The views point into the caller's text, which must outlive them. There is always at least one
// field: an empty line gives one empty field.
std::vector<std::string_view> Split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

// The whole text must be one decimal number from low to high: "12x" fails because reading stops at
// the x, and a number too large for the type fails through error.
template <typename Number>
std::optional<Number> NumberOf(std::string_view text, Number low, Number high)
{
    Number value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<bool> FlagOf(std::string_view text)
{
    if (text == "0" || text == "1")
        return text == "1";
    return std::nullopt;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

// An unset variable gives "-" and one set to nothing gives "=", so the two count as different
// states.
std::string CurrentState(const std::string& key)
{
    if (key.starts_with("env:")) {
        const char* value = std::getenv(key.c_str() + 4);
        return value ? std::string("=") + value : std::string("-");
    }
    if (!key.starts_with("path:"))
        return "?";
    struct stat status {};
    // A path that cannot be read is a state too, so a folder created later changes the
    // fingerprint.
    if (::stat(key.c_str() + 5, &status) != 0)
        return "-";
    // The dot only separates the two numbers: 5 seconds and 7 nanoseconds give "5.7", which is not
    // a decimal fraction.
    const std::string time = std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
    if (S_ISDIR(status.st_mode))
        return "d " + time;
    if (S_ISREG(status.st_mode))
        return "f " + time + " " + std::to_string(status.st_size);
    return "o " + time;
}

bool IsFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A face read from fields: file, index, family, embolden.
std::optional<FaceChoice> FaceOf(std::span<const std::string_view> fields)
{
    // Needs four fields; Parse checks the count of the record before it calls this.
    const auto file = Unescape(fields[0]);
    const auto index = NumberOf<int>(fields[1], 0, 0x7FFFFFFF);
    const auto family = Unescape(fields[2]);
    const auto embolden = FlagOf(fields[3]);
    if (!file || !index || !family || !embolden)
        return std::nullopt;
    return FaceChoice { *file, *index, *family, *embolden };
}

// Writes the fields in the order in which FaceOf reads them; the two must change together.
std::string FieldsOf(const FaceChoice& face)
{
    return Escape(face.file) + '\t' + std::to_string(face.index) + '\t' + Escape(face.family) + '\t' + Flag(face.embolden);
}

} // namespace

std::optional<CFaceCache> CFaceCache::Parse(std::string_view text)
{
    if (text.size() > kMaxTextBytes || !text.ends_with('\n'))
        return std::nullopt;
    // Without this, Split would give an empty line after the end line, and the check of the last
    // line would fail.
    text.remove_suffix(1);
    const std::vector<std::string_view> lines = Split(text, '\n');
    if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd)
        return std::nullopt;
    CFaceCache cache;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = Split(lines[i], '\t');
        const std::string_view kind = fields[0];
        // Split never returns an empty list, so the size minus one cannot wrap round.
        const std::span<const std::string_view> rest(fields.data() + 1, fields.size() - 1);
        if (kind == "fp" && rest.size() == 2) {
            auto key = Unescape(rest[0]);
            auto state = Unescape(rest[1]);
            // CurrentState can look up only these two kinds of key.
            if (!key || !state || !(key->starts_with("env:") || key->starts_with("path:")))
                return std::nullopt;
            cache.m_fingerprint.emplace_back(std::move(*key), std::move(*state));
        } else if (kind == "face" && rest.size() == 6) {
            auto name = Unescape(rest[0]);
            const auto bold = FlagOf(rest[1]);
            auto face = FaceOf(rest.subspan(2));
            // A face record must name a file, while a character record may leave it empty to say
            // that no face has the character.
            if (!name || !bold || !face || face->file.empty())
                return std::nullopt;
            cache.m_faces[{ std::move(*name), *bold }] = std::move(*face);
        } else if (kind == "char" && rest.size() == 8) {
            auto family = Unescape(rest[0]);
            auto generic = Unescape(rest[1]);
            const auto bold = FlagOf(rest[2]);
            const auto character = NumberOf<uint32_t>(rest[3], 0, 0x10FFFF);
            auto face = FaceOf(rest.subspan(4));
            if (!family || !generic || !bold || !character || !face)
                return std::nullopt;
            cache.m_characters[{ std::move(*family), std::move(*generic), *bold, static_cast<char32_t>(*character) }] = std::move(*face);
        } else if (kind == "names" && !rest.empty()) {
            auto family = Unescape(rest[0]);
            if (!family)
                return std::nullopt;
            std::vector<std::string> names;
            // A record with no names after the family is kept as an empty list, a known answer.
            for (const std::string_view field : rest.subspan(1)) {
                auto name = Unescape(field);
                if (!name)
                    return std::nullopt;
                names.push_back(std::move(*name));
            }
            cache.m_familyNames[std::move(*family)] = std::move(names);
        } else if (kind == "default" && rest.size() == 1) {
            auto face = Unescape(rest[0]);
            if (!face)
                return std::nullopt;
            cache.m_defaultFace = std::move(*face);
        } else {
            return std::nullopt;
        }
    }
    // Without a fingerprint there is nothing to compare with the machine.
    if (cache.m_fingerprint.empty())
        return std::nullopt;
    return cache;
}

std::string CFaceCache::Serialize() const
{
    std::string out = std::string(kHeader) + '\n';
    for (const auto& [key, state] : m_fingerprint)
        out += "fp\t" + Escape(key) + '\t' + Escape(state) + '\n';
    for (const auto& [key, face] : m_faces)
        out += "face\t" + Escape(key.first) + '\t' + Flag(key.second) + '\t' + FieldsOf(face) + '\n';
    for (const auto& [key, face] : m_characters) {
        const auto& [family, generic, bold, character] = key;
        out += "char\t" + Escape(family) + '\t' + Escape(generic) + '\t' + Flag(bold) + '\t'
            + std::to_string(static_cast<uint32_t>(character)) + '\t' + FieldsOf(face) + '\n';
    }
    for (const auto& [family, names] : m_familyNames) {
        out += "names\t" + Escape(family);
        for (const std::string& name : names)
            out += '\t' + Escape(name);
        out += '\n';
    }
    if (m_defaultFace)
        out += "default\t" + Escape(*m_defaultFace) + '\n';
    out += std::string(kEnd) + '\n';
    return out;
}

// Variables come first, then the paths in the order given. SameFingerprint compares entry by
// entry, so the same paths in another order count as different.
void CFaceCache::TakeFingerprint(const std::vector<std::string>& paths)
{
    m_fingerprint.clear();
    for (const char* variable : kVariables) {
        std::string key = std::string("env:") + variable;
        std::string state = CurrentState(key);
        m_fingerprint.emplace_back(std::move(key), std::move(state));
    }
    for (const std::string& path : paths) {
        std::string key = "path:" + path;
        std::string state = CurrentState(key);
        m_fingerprint.emplace_back(std::move(key), std::move(state));
    }
}

bool CFaceCache::FingerprintIsCurrent() const
{
    // The variables are part of every fingerprint taken here; one without them is not trusted.
    size_t variables = 0;
    for (const auto& [key, state] : m_fingerprint) {
        variables += key.starts_with("env:");
        if (CurrentState(key) != state)
            return false;
    }
    return variables == std::size(kVariables);
}

// The pointer leads into the map and holds until the lookups are cleared or the cache goes away; a
// later SetFace for the same key changes the face behind it.
const FaceChoice* CFaceCache::Face(const FaceKey& key) const
{
    const auto found = m_faces.find(key);
    // A font file removed since is a reason to ask fontconfig again.
    if (found == m_faces.end() || !IsFile(found->second.file))
        return nullptr;
    return &found->second;
}

std::optional<FaceChoice> CFaceCache::Character(const CharacterKey& key) const
{
    const auto found = m_characters.find(key);
    // An empty file name is an answer in itself, so only a named file is looked for on disk.
    if (found == m_characters.end() || (!found->second.file.empty() && !IsFile(found->second.file)))
        return std::nullopt;
    return found->second;
}

const std::vector<std::string>* CFaceCache::FamilyNames(const std::string& family) const
{
    const auto found = m_familyNames.find(family);
    // Null means the family was never looked up; a pointer to an empty list means it was, and no
    // names were found.
    return found == m_familyNames.end() ? nullptr : &found->second;
}

// Pointers obtained earlier from Face or FamilyNames are no longer valid after this.
void CFaceCache::ClearLookups()
{
    m_familyNames.clear();
    m_faces.clear();
    m_characters.clear();
    m_defaultFace.reset();
}

} // namespace kanapix
