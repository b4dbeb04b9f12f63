#include "render/FallbackFont.h"

#include "render/DibCanvas.h"
#include "render/FaceCache.h"
#include "render/FontList.h"
#include "render/TextEncoding.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kanapix {

namespace {

constexpr int kCellHeight = CFallbackFont::kCellHeight;
// Synthetic bold widens every stroke by one pixel to the right, and the advance with it.
constexpr FT_Pos kBoldWidening = 64;

// One rendered glyph: its advance, and its coverage placed relative to the
// top-left corner of its cell.
struct GlyphImage {
    int advance { 0 }; // whole pixels
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int rows { 0 };
    std::vector<uint8_t> coverage; // rows x width, 0 background to 255 text
};

// A font file opened and scaled so that its Windows ascent and descent span the cell.
struct SizedFace {
    FT_Face face { nullptr };
    int baseline { 0 }; // rows from the top of the cell
};

// A fontconfig pick: one face of one file.
using FaceChoice = CachedFace;

// What a face name and weight resolved to, with the glyph each character
// drew with so far.
struct ResolvedFont {
    std::string family;
    std::string file;
    std::string generic;
    bool bold { false };
    SizedFace* face { nullptr };
    bool embolden { false };
    std::unordered_map<char32_t, const GlyphImage*> characters;
};

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

const FcChar8* Fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }
const FcChar8* Fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

std::string StringOf(const FcPattern* font, const char* object, int n = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, n, &value) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(value);
}

// A family name as fontconfig compares it: without spaces, in lower case.
std::string FamilyKey(std::string_view family)
{
    std::string key;
    for (char c : family) {
        if (c != ' ')
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

bool HasFamily(const FcPattern* font, const std::string& family)
{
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

bool IsMonospaced(const FcPattern* font)
{
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    return spacing != FC_PROPORTIONAL;
}

// The name a Japanese system shows for the family (the face list shows the same).
std::string DisplayFamily(const FcPattern* font)
{
    FcChar8* language = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILYLANG, i, &language) == FcResultMatch; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(language), "ja") == 0)
            return StringOf(font, FC_FAMILY, i);
    return StringOf(font, FC_FAMILY);
}

bool IsGenericFamily(const char* family)
{
    static constexpr const char* kGeneric[] = { "sans-serif", "serif", "monospace", "sans", "mono", "system-ui", "cursive", "fantasy", "emoji", "math" };
    return std::any_of(std::begin(kGeneric), std::end(kGeneric), [&](const char* generic) {
        return FcStrCmpIgnoreCase(Fc(family), Fc(generic)) == 0;
    });
}

// The kind of face a name stands for, and the installed faces of that kind
// to use when the name itself is not installed.
struct FaceKind {
    const char* generic;
    bool monospaced;
    std::span<const char* const> preferred;
};

constexpr const char* kMonospacedGothic[] = { "IPAGothic", "TakaoGothic", "VL Gothic", "Noto Sans Mono CJK JP" };
constexpr const char* kProportionalMincho[] = { "IPAPMincho", "IPAexMincho", "TakaoPMincho", "Noto Serif CJK JP", "Source Han Serif JP" };
constexpr const char* kMonospacedMincho[] = { "IPAMincho", "TakaoMincho", "IPAexMincho", "Noto Serif CJK JP", "Source Han Serif JP" };

FaceKind KindOf(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    const bool mincho = has("明朝") || has("mincho") || (has("serif") && !has("sans"));

    // "ＭＳ ゴシック" and "ＭＳ 明朝" have fixed-width kana and Latin; their "Ｐ" forms do not.
    std::string_view rest = lower;
    for (std::string_view prefix : { "ms", "ＭＳ", "ｍｓ" }) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    const bool msPrefix = rest.size() < lower.size();
    while (rest.starts_with(" ") || rest.starts_with("　"))
        rest.remove_prefix(rest.starts_with(" ") ? 1 : std::string_view("　").size());
    const bool msFixed = msPrefix && (rest == "ゴシック" || rest == "明朝" || rest == "gothic" || rest == "mincho");
    const bool monospaced = msFixed || has("mono") || has("等幅");

    if (mincho)
        return { "serif", monospaced, monospaced ? std::span<const char* const>(kMonospacedMincho) : std::span<const char* const>(kProportionalMincho) };
    if (monospaced)
        return { "monospace", true, kMonospacedGothic };
    return { "sans-serif", false, kProportionalGothicStandIns };
}

Pattern Request(std::initializer_list<std::string_view> families, bool bold)
{
    Pattern pattern(FcPatternCreate());
    for (std::string_view family : families)
        FcPatternAddString(pattern.get(), FC_FAMILY, Fc(std::string(family)));
    FcPatternAddString(pattern.get(), FC_LANG, Fc("ja"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    return pattern;
}

void Substitute(FcPattern* pattern)
{
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
}

Pattern Match(FcPattern* substituted)
{
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, substituted, &result));
}

// The weight of the font file itself. A match carries the weight the
// configuration made of it: Debian's 90-synthetic.conf raises a regular face
// to bold when bold is asked for and leaves the emboldening to the caller.
int FileWeight(const FcPattern* match)
{
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    const std::string file = StringOf(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    for (FcSetName set : { FcSetSystem, FcSetApplication }) {
        const FcFontSet* fonts = FcConfigGetFonts(nullptr, set);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            const FcPattern* font = fonts->fonts[i];
            int fontIndex = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &fontIndex);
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
    choice.embolden = bold && FileWeight(font) < FC_WEIGHT_DEMIBOLD;
    return choice;
}

// The face for a name: the name itself, or what the configuration puts in
// its place, when that draws Japanese; else an installed Japanese face of the
// same kind. A Latin face without kana and kanji is taken only when no face
// draws Japanese at all.
std::optional<FaceChoice> ChooseFace(const std::string& name, bool bold)
{
    const FaceKind kind = KindOf(name);

    Pattern request = Request({ name }, bold);
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    // The name and what the configuration binds to it firmly; weakly bound
    // families are the configuration's general fallbacks, not stand-ins for the name.
    std::vector<std::string> named;
    FcPatternIter families;
    if (FcPatternFindIter(request.get(), &families, FC_FAMILY)) {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        for (int i = 0; FcPatternIterGetValue(request.get(), &families, i, &value, &binding) == FcResultMatch; ++i) {
            const char* family = reinterpret_cast<const char*>(value.u.s);
            if (value.type == FcTypeString && binding != FcValueBindingWeak && !IsGenericFamily(family))
                named.emplace_back(family);
        }
    }
    FcDefaultSubstitute(request.get());
    const Pattern match = Match(request.get());
    if (match && CoversJapanese(match.get())
        && std::any_of(named.begin(), named.end(), [&](const std::string& n) { return HasFamily(match.get(), n); }))
        return ChoiceOf(match.get(), bold);

    for (const char* preferred : kind.preferred) {
        Pattern candidate = Request({ preferred }, bold);
        Substitute(candidate.get());
        const Pattern found = Match(candidate.get());
        if (found && CoversJapanese(found.get()) && HasFamily(found.get(), preferred))
            return ChoiceOf(found.get(), bold);
    }

    Pattern generic = Request({ kind.generic }, bold);
    Substitute(generic.get());
    FcResult result = FcResultNoMatch;
    const FontSet sorted(FcFontSort(nullptr, generic.get(), FcFalse, nullptr, &result));
    const FcPattern* firstJapanese = nullptr;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        const FcPattern* font = sorted->fonts[i];
        if (!CoversJapanese(font))
            continue;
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

// A face made for Japanese: one with a Japanese family name, or a regional
// cut for Japan. Faces of the other CJK regions cover Japanese too, but draw
// many kanji in their own region's forms.
bool IsMadeForJapanese(const FcPattern* font)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILYLANG, i, &value) == FcResultMatch; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(value), "ja") == 0)
            return true;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string_view family = reinterpret_cast<const char*>(value);
        if (family.ends_with(" JP"))
            return true;
    }
    return false;
}

// Another installed face for a character the chosen face lacks, in
// fontconfig's order of closeness to the chosen face: first one made for
// Japanese, then any that covers Japanese, then any at all.
std::optional<FaceChoice> ChooseFaceFor(char32_t character, const ResolvedFont& font)
{
    Pattern request = Request({ font.family, font.generic }, font.bold);
    Substitute(request.get());
    FcResult result = FcResultNoMatch;
    const FontSet sorted(FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result));
    const FcPattern* best[3] = {};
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
        return ChoiceOf(prepared ? prepared.get() : chosen, font.bold);
    }
    return std::nullopt;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

constexpr uint8_t Blend(uint8_t text, uint8_t back, int coverage)
{
    return static_cast<uint8_t>((text * coverage + back * (255 - coverage) + 127) / 255);
}

// The font engine's state, shared by the whole process: FreeType, the faces
// it opened and every glyph rendered so far.
class FontEngine {
public:
    static FontEngine& Instance()
    {
        static FontEngine engine;
        return engine;
    }

    FontEngine() = default;
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;
    ~FontEngine()
    {
        Forget();
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    std::mutex& Mutex() { return m_mutex; }
    uint64_t Generation() const { return m_generation; }

    ResolvedFont& Resolve(const std::string& name, bool bold)
    {
        std::unique_ptr<ResolvedFont>& slot = m_fonts[{ name, bold }];
        if (slot)
            return *slot;
        slot = std::make_unique<ResolvedFont>();
        slot->bold = bold;
        slot->generic = KindOf(name).generic;
        if (!m_library && FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        std::optional<FaceChoice> choice;
        if (const CachedFace* cached = m_cache ? m_cache->Face({ name, bold }) : nullptr) {
            choice = *cached;
        } else {
            ++m_lookups;
            choice = ChooseFace(name, bold);
            if (choice && !choice->file.empty())
                Remember([&](CFaceCache& cache) { cache.SetFace({ name, bold }, *choice); });
        }
        if (choice) {
            slot->family = choice->family;
            slot->file = choice->file;
            slot->face = OpenFace(choice->file, choice->index);
            slot->embolden = choice->embolden;
        }
        return *slot;
    }

    const GlyphImage& Character(ResolvedFont& font, char32_t character)
    {
        const auto known = font.characters.find(character);
        if (known != font.characters.end())
            return *known->second;
        const GlyphImage& image = Lookup(font, character);
        font.characters.emplace(character, &image);
        return image;
    }

    bool UseConfiguration(const std::string& path)
    {
        FcConfig* config = nullptr;
        if (path.empty()) {
            config = FcInitLoadConfigAndFonts();
        } else {
            config = FcConfigCreate();
            if (config && (!FcConfigParseAndLoad(config, Fc(path), FcTrue) || !FcConfigBuildFonts(config))) {
                FcConfigDestroy(config);
                config = nullptr;
            }
        }
        if (!config)
            return false;
        const bool current = FcConfigSetCurrent(config);
        FcConfigDestroy(config); // the current configuration holds its own reference
        Forget();
        ++m_generation;
        m_fingerprintTaken = false;
        return current;
    }

    void UseCache(const std::string& path)
    {
        m_cachePath = path;
        m_cache.reset();
        m_fingerprintTaken = false;
        if (!path.empty()) {
            m_cache = CFaceCache::Read(path);
            if (!m_cache || !m_cache->FingerprintIsCurrent())
                m_cache.emplace();
        }
        Forget();
        ++m_generation;
    }

    std::string DefaultFace()
    {
        if (m_cache && m_cache->DefaultFace())
            return *m_cache->DefaultFace();
        ++m_lookups;
        const std::vector<std::string> faces = ListFallbackFaces();
        const int index = DefaultFallbackFaceIndex(faces);
        std::string face = index < 0 ? std::string() : faces[static_cast<size_t>(index)];
        Remember([&](CFaceCache& cache) { cache.SetDefaultFace(face); });
        return face;
    }

    int Lookups() const { return m_lookups; }

private:
    std::optional<FaceChoice> CharacterFace(char32_t character, const ResolvedFont& font)
    {
        const CFaceCache::CharacterKey key { font.family, font.generic, font.bold, character };
        if (m_cache) {
            if (auto cached = m_cache->Character(key))
                return cached->file.empty() ? std::nullopt : std::optional<FaceChoice>(std::move(*cached));
        }
        ++m_lookups;
        std::optional<FaceChoice> choice = ChooseFaceFor(character, font);
        Remember([&](CFaceCache& cache) { cache.SetCharacter(key, choice.value_or(FaceChoice {})); });
        return choice;
    }

    // Adds a lookup fontconfig just answered to the cache, and writes it.
    // The fingerprint is taken once fontconfig runs; when it differs from
    // the one the cache was read with, the old lookups go.
    template <typename Change>
    void Remember(Change change)
    {
        if (!m_cache)
            return;
        if (!m_fingerprintTaken) {
            CFaceCache current;
            current.TakeFingerprint(FontConfigPaths());
            if (!m_cache->SameFingerprint(current))
                *m_cache = std::move(current);
            m_fingerprintTaken = true;
        }
        change(*m_cache);
        // A cache that cannot be written only costs the next run fontconfig's start.
        m_cache->Write(m_cachePath);
    }

    // Everything fontconfig read: its configuration files and the folders
    // holding them (a file added to conf.d changes the folder), the folders
    // named in the configuration, and the font folders.
    static std::vector<std::string> FontConfigPaths()
    {
        std::vector<std::string> paths;
        const auto add = [&](FcStrList* list, bool withFolder) {
            if (!list)
                return;
            while (const FcChar8* item = FcStrListNext(list)) {
                std::string path = reinterpret_cast<const char*>(item);
                if (withFolder) {
                    const size_t slash = path.rfind('/');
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
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        return paths;
    }

    const GlyphImage& Lookup(ResolvedFont& font, char32_t character)
    {
        if (!font.face)
            return m_nothing;
        if (const FT_UInt glyph = FT_Get_Char_Index(font.face->face, character))
            return Render(*font.face, glyph, font.embolden);
        if (!IsControl(character)) {
            if (const auto choice = CharacterFace(character, font)) {
                if (SizedFace* other = OpenFace(choice->file, choice->index)) {
                    if (const FT_UInt glyph = FT_Get_Char_Index(other->face, character))
                        return Render(*other, glyph, choice->embolden);
                }
            }
        }
        // No installed face has it: the chosen face's own missing-glyph shape.
        return Render(*font.face, 0, font.embolden);
    }

    SizedFace* OpenFace(const std::string& file, int index)
    {
        auto [slot, added] = m_faces.try_emplace({ file, index });
        if (!added || !m_library)
            return slot->second.get();
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, file.c_str(), index, &face) != 0)
            return nullptr;
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        auto sized = std::make_unique<SizedFace>();
        sized->face = face;
        if (FT_IS_SCALABLE(face)) {
            // A height of 24 asks for the Windows ascent plus descent to be 24 pixels.
            double ascent = face->ascender;
            double extent = face->ascender - face->descender;
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
            if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
                ascent = os2->usWinAscent;
                extent = os2->usWinAscent + os2->usWinDescent;
            } else if (hhea && hhea->Ascender - hhea->Descender > 0) {
                ascent = hhea->Ascender;
                extent = hhea->Ascender - hhea->Descender;
            }
            if (extent <= 0) {
                ascent = face->units_per_EM * 0.8;
                extent = face->units_per_EM;
            }
            const double ppem = kCellHeight * face->units_per_EM / extent;
            FT_Set_Char_Size(face, 0, std::lround(ppem * 64), 72, 72);
            sized->baseline = static_cast<int>(std::lround(ascent * kCellHeight / extent));
        } else if (face->num_fixed_sizes > 0) {
            int best = 0;
            for (int i = 1; i < face->num_fixed_sizes; ++i)
                if (std::abs(face->available_sizes[i].height - kCellHeight) < std::abs(face->available_sizes[best].height - kCellHeight))
                    best = i;
            FT_Select_Size(face, best);
            sized->baseline = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
        }
        slot->second = std::move(sized);
        return slot->second.get();
    }

    const GlyphImage& Render(SizedFace& sized, FT_UInt glyph, bool embolden)
    {
        auto [slot, added] = m_glyphs.try_emplace({ &sized, glyph, embolden });
        GlyphImage& image = slot->second;
        if (!added || FT_Load_Glyph(sized.face, glyph, FT_LOAD_DEFAULT) != 0)
            return image;
        FT_GlyphSlot loaded = sized.face->glyph;
        FT_Pos advance = loaded->advance.x;
        const bool outline = loaded->format == FT_GLYPH_FORMAT_OUTLINE;
        if (embolden) {
            if (outline) {
                FT_Outline_EmboldenXY(&loaded->outline, kBoldWidening, 0);
                FT_Outline_Translate(&loaded->outline, kBoldWidening / 2, 0);
            }
            advance += kBoldWidening;
        }
        if (FT_Render_Glyph(loaded, FT_RENDER_MODE_NORMAL) != 0)
            return image;
        if (embolden && !outline && FT_GlyphSlot_Own_Bitmap(loaded) == 0)
            FT_Bitmap_Embolden(m_library, &loaded->bitmap, kBoldWidening, 0);

        image.advance = std::max<int>(0, static_cast<int>((advance + 32) >> 6));
        image.left = loaded->bitmap_left;
        image.top = sized.baseline - loaded->bitmap_top;

        FT_Bitmap gray;
        FT_Bitmap_Init(&gray);
        const FT_Bitmap* source = &loaded->bitmap;
        if (source->pixel_mode != FT_PIXEL_MODE_GRAY) {
            if (FT_Bitmap_Convert(m_library, source, &gray, 1) != 0) {
                FT_Bitmap_Done(m_library, &gray);
                return image;
            }
            source = &gray;
        }
        const int levels = std::max(1, source->num_grays - 1);
        image.width = static_cast<int>(source->width);
        image.rows = static_cast<int>(source->rows);
        image.coverage.resize(static_cast<size_t>(image.width) * image.rows);
        for (int row = 0; row < image.rows; ++row) {
            const unsigned char* bits = source->pitch >= 0 ? source->buffer + row * source->pitch
                                                           : source->buffer + (image.rows - 1 - row) * -source->pitch;
            for (int col = 0; col < image.width; ++col)
                image.coverage[static_cast<size_t>(row) * image.width + col] = static_cast<uint8_t>(std::min(255, bits[col] * 255 / levels));
        }
        FT_Bitmap_Done(m_library, &gray);
        return image;
    }

    void Forget()
    {
        m_fonts.clear();
        m_glyphs.clear();
        for (auto& [key, sized] : m_faces)
            if (sized)
                FT_Done_Face(sized->face);
        m_faces.clear();
    }

    std::mutex m_mutex;
    uint64_t m_generation { 1 };
    FT_Library m_library { nullptr };
    std::map<std::pair<std::string, bool>, std::unique_ptr<ResolvedFont>> m_fonts;
    // A file that does not open keeps a null entry, so it is tried once.
    std::map<std::pair<std::string, int>, std::unique_ptr<SizedFace>> m_faces;
    std::map<std::tuple<const SizedFace*, FT_UInt, bool>, GlyphImage> m_glyphs;
    const GlyphImage m_nothing {};
    std::optional<CFaceCache> m_cache; // present while a cache is used
    std::string m_cachePath;
    bool m_fingerprintTaken { false };
    int m_lookups { 0 };
};

} // namespace

struct CFallbackFont::Impl {
    std::string face;
    bool bold { false };
    ResolvedFont* font { nullptr };
    uint64_t generation { 0 };

    // Resolves the face on first use only: a font that draws nothing never starts the engine.
    ResolvedFont& Font(FontEngine& engine)
    {
        if (!font || generation != engine.Generation()) {
            font = &engine.Resolve(face, bold);
            generation = engine.Generation();
        }
        return *font;
    }
};

CFallbackFont::CFallbackFont(std::string face, bool bold)
    : m_impl(std::make_unique<Impl>(Impl { std::move(face), bold }))
{
}

CFallbackFont::~CFallbackFont() = default;

int CFallbackFont::MeasureCharacter(std::string_view character)
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    return engine.Character(m_impl->Font(engine), Cp932CharToCodePoint(character)).advance;
}

void CFallbackFont::DrawCharacter(CDibCanvas& canvas, int x, int top, std::string_view character, Color text, Color back)
{
    if (canvas.IsNull() || canvas.GetBPP() != 32)
        return;
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    const GlyphImage& image = engine.Character(m_impl->Font(engine), Cp932CharToCodePoint(character));

    const int right = x + image.advance;
    const int bottom = top + kCellHeight;
    canvas.FillRect(x, top, right, bottom, back);
    // Ink outside the cell (negative bearings, overhangs) is cut off with it.
    const int clipLeft = std::max(x, 0);
    const int clipTop = std::max(top, 0);
    const int clipRight = std::min(right, canvas.GetWidth());
    const int clipBottom = std::min(bottom, canvas.GetHeight());
    for (int row = 0; row < image.rows; ++row) {
        const int y = top + image.top + row;
        if (y < clipTop || y >= clipBottom)
            continue;
        for (int col = 0; col < image.width; ++col) {
            const int px = x + image.left + col;
            const int coverage = image.coverage[static_cast<size_t>(row) * image.width + col];
            if (px < clipLeft || px >= clipRight || coverage == 0)
                continue;
            canvas.SetPixel(px, y, coverage == 255 ? text : MakeColor(Blend(RedOf(text), RedOf(back), coverage), Blend(GreenOf(text), GreenOf(back), coverage), Blend(BlueOf(text), BlueOf(back), coverage)));
        }
    }
}

std::string CFallbackFont::ResolvedFamily()
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    return m_impl->Font(engine).family;
}

std::string CFallbackFont::ResolvedFile()
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    return m_impl->Font(engine).file;
}

bool CFallbackFont::UseFontConfiguration(const std::string& fontsConfPath)
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    return engine.UseConfiguration(fontsConfPath);
}

void CFallbackFont::UseLookupCache(const std::string& path)
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    engine.UseCache(path);
}

std::string CFallbackFont::DefaultFace()
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    return engine.DefaultFace();
}

int CFallbackFont::FontConfigLookups()
{
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    return engine.Lookups();
}

} // namespace kanapix
