/*
 * Asks fontconfig which installed families cover Japanese, sorts their names for display and picks
 * the one to preselect. ListFallbackFaces collects one display name per font, drops duplicates and
 * passes them to SortFaceNames, which orders them by case-folded keys in the user's collation.
 * DefaultFallbackFaceIndex then searches such a list by exact name, so the candidate names must
 * take the form the list shows. The fontconfig patterns and sets made here are destroyed in the
 * function that made them, after their strings have been copied.
 */
#include "render/FontList.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <locale>
#include <set>
#include <stdexcept>

namespace kanapix {

namespace {

// The name a Japanese system shows for the family: its Japanese name where
// the font has one, else its first.
std::string DisplayFamily(const FcPattern* font)
{
    FcChar8* value = nullptr;
    int chosen = 0;
    // The language at index i belongs to the family name at index i: with languages en, ja the
    // second name is chosen. Without an exact "ja" entry, chosen stays 0.
    for (int i = 0; FcPatternGetString(font, FC_FAMILYLANG, i, &value) == FcResultMatch; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(value), "ja") == 0) {
            chosen = i;
            break;
        }
    }
    if (FcPatternGetString(font, FC_FAMILY, chosen, &value) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(value);
}

// The name as wide characters, Latin letters (ASCII and full-width) in lower case.
std::wstring FoldedName(const std::string& utf8)
{
    std::wstring out;
    for (size_t at = 0; at < utf8.size();) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
        const unsigned char lead = byte(at);
        // The number of continuation bytes the lead byte announces; -1 marks a stray continuation
        // byte, which becomes U+FFFD and moves on by one byte.
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        char32_t c = 0xFFFD;
        size_t length = 1;
        if (extra == 0) {
            c = lead;
        } else if (extra > 0 && at + extra < utf8.size()) {
            // The shifted mask keeps the lead byte's payload. For Ｍ, bytes EF BC AD, 0xEF gives
            // 0xF, then 0x3FC, then 0xFF2D. A sequence that is cut short or broken keeps c at
            // U+FFFD and length at 1, so decoding resumes at the next byte.
            char32_t decoded = lead & (0x3F >> extra);
            int i = 1;
            for (; i <= extra && (byte(at + i) & 0xC0) == 0x80; ++i)
                decoded = decoded << 6 | (byte(at + i) & 0x3F);
            if (i > extra) {
                c = decoded;
                length = static_cast<size_t>(extra) + 1;
            }
        }
        // In both ranges the lower-case letter lies 0x20 higher: U+FF2D becomes U+FF4D. Full-width
        // letters remain distinct from ASCII ones.
        if ((c >= U'A' && c <= U'Z') || (c >= U'Ａ' && c <= U'Ｚ'))
            c += 0x20;
        out += static_cast<wchar_t>(c);
        at += length;
    }
    return out;
}

} // namespace

std::vector<std::string> ListFallbackFaces()
{
    FcPattern* japanese = FcPatternCreate();
    FcPatternAddString(japanese, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, japanese, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(japanese);

    // Several fonts, such as the weights of one family, can give the same display name; the set
    // keeps one of each.
    std::set<std::string> names;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        std::string name = DisplayFamily(fonts->fonts[i]);
        if (!name.empty())
            names.insert(std::move(name));
    }
    if (fonts)
        FcFontSetDestroy(fonts);

    std::vector<std::string> faces(names.begin(), names.end());
    SortFaceNames(faces);
    return faces;
}

void SortFaceNames(std::vector<std::string>& names)
{
    std::locale locale = std::locale::classic();
    try {
        // Throws when the environment names a locale that is not installed; the classic locale set
        // above then stays in force.
        locale = std::locale("");
    } catch (const std::runtime_error&) {
        // A locale the system does not have: code point order.
    }
    // The facet belongs to locale, which therefore has to live until the sort is done.
    const auto& collate = std::use_facet<std::collate<wchar_t>>(locale);

    struct Keyed {
        std::wstring key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names)
        keyed.push_back({ FoldedName(name), std::move(name) });
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int order = collate.compare(a.key.data(), a.key.data() + a.key.size(), b.key.data(), b.key.data() + b.key.size());
        // std::sort is not stable, so names with equal keys need this tie-break for a fixed order:
        // IPAGOTHIC comes before IPAGothic, as O is a smaller byte than o.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

int DefaultFallbackFaceIndex(const std::vector<std::string>& faces, const std::string& standIn, const std::string& bestJapanese)
{
    // Candidates are tried in order of preference, not list order. With the default face absent
    // and standIn at index 4, the result is 4 even if bestJapanese is at index 1.
    for (const std::string& wanted : { std::string(kDefaultFallbackFace), standIn, bestJapanese }) {
        if (wanted.empty())
            continue;
        const auto found = std::find(faces.begin(), faces.end(), wanted);
        if (found != faces.end())
            return static_cast<int>(found - faces.begin());
    }
    return faces.empty() ? -1 : 0;
}

int DefaultFallbackFaceIndex(const std::vector<std::string>& faces)
{
    if (faces.empty())
        return -1;
    // When the default face is listed, the answer is found without any fontconfig query.
    if (std::find(faces.begin(), faces.end(), kDefaultFallbackFace) != faces.end())
        return DefaultFallbackFaceIndex(faces, {}, {});
    const std::vector<std::string> standIn = InstalledFamilyNames(kDefaultFaceStandIn);
    // The list shows one of the stand-in's names; which one depends on the font.
    for (const std::string& name : standIn) {
        if (std::find(faces.begin(), faces.end(), name) != faces.end())
            return DefaultFallbackFaceIndex(faces, name, {});
    }
    return DefaultFallbackFaceIndex(faces, {}, BestJapaneseFamily());
}

std::vector<std::string> InstalledFamilyNames(const std::string& family)
{
    FcPattern* wanted = FcPatternCreate();
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, wanted, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(wanted);

    std::vector<std::string> names;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
            std::string utf8 = reinterpret_cast<const char*>(name);
            // The fonts of one family repeat its names; the search drops repeats while keeping the
            // order in which fontconfig gave them.
            if (std::find(names.begin(), names.end(), utf8) == names.end())
                names.push_back(std::move(utf8));
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    return names;
}

std::string BestJapaneseFamily(const std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // Fontconfig expects both substitutions before FcFontMatch: the first applies the configured
    // rules, the second fills in defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Unlike FcFontList, this returns the closest font, so the result can be a different family
    // from the one asked for.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    std::string name = DisplayFamily(match);
    FcPatternDestroy(match);
    return name;
}

} // namespace kanapix
