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
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        char32_t c = 0xFFFD;
        size_t length = 1;
        if (extra == 0) {
            c = lead;
        } else if (extra > 0 && at + extra < utf8.size()) {
            char32_t decoded = lead & (0x3F >> extra);
            int i = 1;
            for (; i <= extra && (byte(at + i) & 0xC0) == 0x80; ++i)
                decoded = decoded << 6 | (byte(at + i) & 0x3F);
            if (i > extra) {
                c = decoded;
                length = static_cast<size_t>(extra) + 1;
            }
        }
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
        locale = std::locale("");
    } catch (const std::runtime_error&) {
        // A locale the system does not have: code point order.
    }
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
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

int DefaultFallbackFaceIndex(const std::vector<std::string>& faces)
{
    const auto found = std::find(faces.begin(), faces.end(), kDefaultFallbackFace);
    if (found != faces.end())
        return static_cast<int>(found - faces.begin());
    return faces.empty() ? -1 : 0;
}

} // namespace kanapix
