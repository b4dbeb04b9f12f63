/*
 * Puts every question about installed fonts to fontconfig and returns plain strings and FaceChoice
 * values, so no fontconfig object leaves these functions. Choices start as a Request, go through
 * the configuration's substitutions, and are then matched or sorted. Because fontconfig answers
 * with its nearest font even when the wanted one is absent, the results are tested for family,
 * Japanese coverage or spacing before ChoiceOf turns them into a file and index. Calls with a null
 * configuration use the current one, which LoadFontConfiguration replaces.
 */
#include "render/fonts/FontList.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace kanapix {

namespace {

// Fontconfig objects must go back through the library's own destroy calls; with these deleters,
// each early return below does that too.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// The result points into the string, so it is good only while that string lives and is unchanged.
const FcChar8* Fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }
const FcChar8* Fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// Copies the n-th value of a property, since the string fontconfig hands out belongs to the
// pattern. A missing value gives an empty string.
std::string StringOf(const FcPattern* font, const char* object, int n = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, n, &value) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(value);
}

// Which of the font's family names is its Japanese one, if it has one.
std::optional<int> JapaneseNameIndex(const FcPattern* font)
{
    FcChar8* language = nullptr;
    // Family languages run parallel to family names: with languages "en", "ja" the result is 1,
    // and family name 1 is the Japanese one.
    for (int i = 0; FcPatternGetString(font, FC_FAMILYLANG, i, &language) == FcResultMatch; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(language), "ja") == 0)
            return i;
    return std::nullopt;
}

// The name a Japanese system shows for the family: its Japanese name where
// the font has one, else its first.
std::string DisplayFamily(const FcPattern* font)
{
    return StringOf(font, FC_FAMILY, JapaneseNameIndex(font).value_or(0));
}

bool HasFamily(const FcPattern* font, const std::string& family)
{
    // Both sides are folded, so "IPAex Gothic" and "IPAexGothic" both become "ipaexgothic" and
    // match.
    const std::string wanted = FamilyKey(family);
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FamilyKey(reinterpret_cast<const char*>(name)) == wanted)
            return true;
    return false;
}

// The same test the face list applies: fontconfig's coverage of Japanese.
bool CoversJapanese(const FcPattern* font)
{
    FcLangSet* languages = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch
        && FcLangSetHasLang(languages, Fc("ja")) != FcLangDifferentLang;
}

// A face made for Japanese: one with a Japanese family name, or a regional
// cut for Japan. Faces of the other CJK regions cover Japanese too, but draw
// many kanji in their own region's forms.
bool IsMadeForJapanese(const FcPattern* font)
{
    if (JapaneseNameIndex(font))
        return true;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string_view family = reinterpret_cast<const char*>(value);
        // The space is part of the test: "Noto Sans CJK JP" passes, "Noto Sans CJK KR" does not.
        if (family.ends_with(" JP"))
            return true;
    }
    return false;
}

bool IsMonospaced(const FcPattern* font)
{
    // A font that states no spacing keeps this value and counts as proportional. Dual-width fonts
    // count as monospaced, because anything but proportional does.
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    return spacing != FC_PROPORTIONAL;
}

bool IsGenericFamily(const char* family)
{
    static constexpr const char* kGeneric[] = { "sans-serif", "serif", "monospace", "sans", "mono", "system-ui", "cursive", "fantasy", "emoji", "math" };
    return std::any_of(std::begin(kGeneric), std::end(kGeneric), [&](const char* generic) {
        return FcStrCmpIgnoreCase(Fc(family), Fc(generic)) == 0;
    });
}

// Every installed font that matches pattern, with the objects asked for.
FontSet List(FcPattern* pattern, FcObjectSet* objects)
{
    return FontSet(FcFontList(nullptr, pattern, objects));
}

Pattern Request(std::initializer_list<std::string_view> families, bool bold)
{
    Pattern pattern(FcPatternCreate());
    // The order of the families is their order of preference. Each view is copied to get a
    // terminated string; the temporary lives until the call ends, and fontconfig keeps its own
    // copy.
    for (std::string_view family : families)
        FcPatternAddString(pattern.get(), FC_FAMILY, Fc(std::string(family)));
    FcPatternAddString(pattern.get(), FC_LANG, Fc("ja"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    return pattern;
}

void Substitute(FcPattern* pattern)
{
    // The configuration's rules run first and the defaults then fill in what is still unset.
    // Matching and sorting expect a pattern that has been through both.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
}

Pattern Match(FcPattern* substituted)
{
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, substituted, &result));
}

FontSet Sort(FcPattern* substituted)
{
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so fonts that add no new characters stay in the list. The
    // callers need them, as they choose by spacing or region as well as coverage.
    return FontSet(FcFontSort(nullptr, substituted, FcFalse, nullptr, &result));
}

// The weight of the font file itself. A match carries the weight the
// configuration made of it: Debian's 90-synthetic.conf raises a regular face
// to bold when bold is asked for and leaves the emboldening to the caller.
int FileWeight(const FcPattern* match)
{
    // This falls back step by step: regular if the match has no weight, the match's own weight if
    // its file is not found among the installed fonts.
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    const std::string file = StringOf(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    for (FcSetName set : { FcSetSystem, FcSetApplication }) {
        // Either set can be null, for example when no application fonts were added; the loop
        // condition covers that.
        const FcFontSet* fonts = FcConfigGetFonts(nullptr, set);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            const FcPattern* font = fonts->fonts[i];
            int fontIndex = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &fontIndex);
            // The file alone is not enough, since a font collection holds several faces in one
            // file, told apart by index.
            if (fontIndex == index && StringOf(font, FC_FILE) == file) {
                FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
                return weight;
            }
        }
    }
    return weight;
}

// A face without a bold file is emboldened by kanapix itself, whatever the
// configuration says, so that bold looks the same on every system.
FaceChoice ChoiceOf(const FcPattern* font, bool bold)
{
    FaceChoice choice { StringOf(font, FC_FILE), 0, DisplayFamily(font), false };
    FcPatternGetInteger(font, FC_INDEX, 0, &choice.index);
    // With bold asked for, a regular file (weight 80) lies below demibold (180) and is emboldened;
    // a real bold file (200) is left as it is.
    choice.embolden = bold && FileWeight(font) < FC_WEIGHT_DEMIBOLD;
    return choice;
}

// The name and what the configuration binds to it firmly; weakly bound
// families are the configuration's general fallbacks, not stand-ins for the name.
std::vector<std::string> FirmlyNamedFamilies(FcPattern* substituted)
{
    std::vector<std::string> named;
    FcPatternIter families;
    if (!FcPatternFindIter(substituted, &families, FC_FAMILY))
        return named;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; FcPatternIterGetValue(substituted, &families, i, &value, &binding) == FcResultMatch; ++i) {
        const char* family = reinterpret_cast<const char*>(value.u.s);
        // The requested name was added with a strong binding, so it is in the list itself unless
        // it is generic. Generic names are dropped because they name no installed family that
        // HasFamily could confirm.
        if (value.type == FcTypeString && binding != FcValueBindingWeak && !IsGenericFamily(family))
            named.emplace_back(family);
    }
    return named;
}

} // namespace

std::vector<std::string> ListFallbackFaces()
{
    const Pattern japanese(FcPatternCreate());
    FcPatternAddString(japanese.get(), FC_LANG, Fc("ja"));
    const ObjectSet objects(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr));
    const FontSet fonts = List(japanese.get(), objects.get());

    // Several listed patterns can show the same name, and the set keeps one of each. Its byte
    // order is only temporary, as SortFaceNames sets the final order.
    std::set<std::string> names;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        std::string name = DisplayFamily(fonts->fonts[i]);
        if (!name.empty())
            names.insert(std::move(name));
    }
    std::vector<std::string> faces(names.begin(), names.end());
    SortFaceNames(faces);
    return faces;
}

std::vector<std::string> InstalledFamilyNames(const std::string& family)
{
    const Pattern wanted(FcPatternCreate());
    FcPatternAddString(wanted.get(), FC_FAMILY, Fc(family));
    const ObjectSet objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    const FontSet fonts = List(wanted.get(), objects.get());

    std::vector<std::string> names;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
            std::string utf8 = reinterpret_cast<const char*>(name);
            // Duplicates are dropped while the order in which fontconfig gave the names is kept,
            // which a set would lose.
            if (std::find(names.begin(), names.end(), utf8) == names.end())
                names.push_back(std::move(utf8));
        }
    }
    return names;
}

std::string BestJapaneseFamily(const std::string& family)
{
    const Pattern pattern(FcPatternCreate());
    // With an empty name the request carries only the language, and the configuration decides
    // which family is preferred for Japanese.
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family));
    FcPatternAddString(pattern.get(), FC_LANG, Fc("ja"));
    Substitute(pattern.get());
    const Pattern match = Match(pattern.get());
    return match ? DisplayFamily(match.get()) : std::string();
}

std::optional<FaceChoice> ChooseFace(const std::string& name, bool bold)
{
    const FaceKind kind = KindOf(name);

    const Pattern request = Request({ name }, bold);
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    // Read after the configuration's rules have run, because those rules add the families bound to
    // the name.
    const std::vector<std::string> named = FirmlyNamedFamilies(request.get());
    FcDefaultSubstitute(request.get());
    const Pattern match = Match(request.get());
    // A match alone proves nothing, as fontconfig offers some font for an unknown name too. It
    // must carry one of the firmly named families and cover Japanese.
    if (match && CoversJapanese(match.get())
        && std::any_of(named.begin(), named.end(), [&](const std::string& n) { return HasFamily(match.get(), n); }))
        return ChoiceOf(match.get(), bold);

    for (const char* standIn : kind.standIns) {
        const Pattern candidate = Request({ standIn }, bold);
        Substitute(candidate.get());
        const Pattern found = Match(candidate.get());
        if (found && CoversJapanese(found.get()) && HasFamily(found.get(), standIn))
            return ChoiceOf(found.get(), bold);
    }

    const Pattern generic = Request({ kind.generic }, bold);
    Substitute(generic.get());
    const FontSet sorted = Sort(generic.get());
    const FcPattern* firstJapanese = nullptr;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        const FcPattern* font = sorted->fonts[i];
        if (!CoversJapanese(font))
            continue;
        // The list runs from closest to farthest, so the first font with the wanted spacing is the
        // best of them. The first Japanese font of the other spacing is kept in case none follows.
        if (IsMonospaced(font) == kind.monospaced)
            return ChoiceOf(font, bold);
        if (!firstJapanese)
            firstJapanese = font;
    }
    if (firstJapanese)
        return ChoiceOf(firstJapanese, bold);

    if (match)
        return ChoiceOf(match.get(), bold);
    return std::nullopt;
}

// Picks a font for one character by rank first and closeness second: made for Japanese, then
// covering Japanese, then any font that has the character.
std::optional<FaceChoice> ChooseFaceFor(char32_t character, const std::string& family, const std::string& generic, bool bold)
{
    const Pattern request = Request({ family, generic }, bold);
    Substitute(request.get());
    const FontSet sorted = Sort(request.get());
    const FcPattern* best[3] = {};
    // Rank 0 cannot be bettered, so the search ends there. If a Chinese font covering Japanese
    // comes first and "Noto Sans CJK JP" later, the first fills rank 1, the second fills rank 0
    // and is chosen.
    for (int i = 0; sorted && i < sorted->nfont && !best[0]; ++i) {
        const FcPattern* candidate = sorted->fonts[i];
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, character))
            continue;
        const int rank = IsMadeForJapanese(candidate) ? 0 : CoversJapanese(candidate) ? 1 : 2;
        if (!best[rank])
            best[rank] = candidate;
    }
    for (const FcPattern* chosen : best) {
        if (!chosen)
            continue;
        // Sorted fonts are the installed patterns, not yet fitted to the request.
        const Pattern prepared(FcFontRenderPrepare(nullptr, request.get(), const_cast<FcPattern*>(chosen)));
        // If preparing fails, the installed pattern is used directly. ChoiceOf copies what it
        // needs before the patterns are released.
        return ChoiceOf(prepared ? prepared.get() : chosen, bold);
    }
    return std::nullopt;
}

bool LoadFontConfiguration(const std::string& fontsConfPath)
{
    FcConfig* config = nullptr;
    if (fontsConfPath.empty()) {
        config = FcInitLoadConfigAndFonts();
    } else {
        config = FcConfigCreate();
        // FcTrue makes a missing or unreadable file an error. The half-built configuration is then
        // destroyed here, as nothing else holds it.
        if (config && (!FcConfigParseAndLoad(config, Fc(fontsConfPath), FcTrue) || !FcConfigBuildFonts(config))) {
            FcConfigDestroy(config);
            config = nullptr;
        }
    }
    // Returning before FcConfigSetCurrent leaves the earlier configuration in use when loading
    // fails.
    if (!config)
        return false;
    const bool current = FcConfigSetCurrent(config);
    FcConfigDestroy(config); // the current configuration holds its own reference
    return current;
}

std::vector<std::string> FontConfigurationPaths()
{
    std::vector<std::string> paths;
    const auto add = [&](FcStrList* list, bool withFolder) {
        if (!list)
            return;
        while (const FcChar8* item = FcStrListNext(list)) {
            std::string path = reinterpret_cast<const char*>(item);
            if (withFolder) {
                // A file added to conf.d changes the folder.
                const size_t slash = path.rfind('/');
                // "/etc/fonts/conf.d/10-a.conf" also adds "/etc/fonts/conf.d"; a file directly
                // under the root adds no folder.
                if (slash != std::string::npos && slash > 0)
                    paths.push_back(path.substr(0, slash));
            }
            paths.push_back(std::move(path));
        }
        FcStrListDone(list);
    };
    add(FcConfigGetConfigFiles(nullptr), true);
    add(FcConfigGetConfigDirs(nullptr), false);
    add(FcConfigGetFontDirs(nullptr), false);
    // std::unique removes only neighbouring duplicates, so sorting comes first. It also makes the
    // list independent of the order in which fontconfig names the paths, which matters because the
    // fingerprint is taken from it.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

} // namespace kanapix
