#pragma once

// FontEngine: the font state the whole process shares, behind every
// CFallbackFont: the faces chosen for names so far, through the face lookups
// (and their cache, when one is used), and the glyphs rendered from them.
// Which face a name stands for is asked here, and nowhere else, outside the
// catalogue's own seam (FontList.h) and the face list.

#include "render/fonts/FaceLookup.h"
#include "render/fonts/GlyphRasterizer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kanapix {

// The height of every fallback character's cell, in pixels: the engine
// renders its glyphs at it.
constexpr int kFallbackCellHeight = 24;

// What a face name and weight resolved to, with the glyph each character
// drew with so far.
struct ResolvedFont {
    std::string family;
    std::string file;
    std::string generic;
    bool bold { false };
    CGlyphRasterizer::Face* face { nullptr };
    bool embolden { false };
    // Each character's glyph so far, and whether an installed face has it
    // (a missing-glyph box when none has).
    std::unordered_map<char32_t, std::pair<const GlyphImage*, bool>> characters;
};

class CFontEngine {
public:
    // Runs work on the engine, one thread at a time.
    template <typename Work>
    static auto Locked(Work work)
    {
        CFontEngine& engine = Instance();
        std::lock_guard lock(engine.m_mutex);
        return work(engine);
    }

    // Counts up whenever the engine forgets, so that a resolved font knows to resolve again.
    uint64_t Generation() const { return m_generation; }
    CFaceLookup& Lookup() { return m_lookup; }

    ResolvedFont& Resolve(const std::string& name, bool bold);
    const GlyphImage& Character(ResolvedFont& font, char32_t character) { return *Known(font, character).first; }
    bool HasGlyph(ResolvedFont& font, char32_t character) { return Known(font, character).second; }

    // Every face and glyph goes; the fonts resolve again on their next use.
    void Forget();

private:
    static CFontEngine& Instance();
    const std::pair<const GlyphImage*, bool>& Known(ResolvedFont& font, char32_t character);
    std::pair<const GlyphImage*, bool> Render(ResolvedFont& font, char32_t character);

    std::mutex m_mutex;
    uint64_t m_generation { 1 };
    CFaceLookup m_lookup;
    CGlyphRasterizer m_rasterizer;
    std::map<std::pair<std::string, bool>, std::unique_ptr<ResolvedFont>> m_fonts;
    const GlyphImage m_nothing {};

    CFontEngine();
};

// Points the engine at another fontconfig configuration file and forgets
// every face found so far; an empty path returns to the system's
// configuration. False, with nothing changed, when the file does not load.
// For tests, which need a known set of fonts.
bool UseFontConfiguration(const std::string& fontsConfPath);

// Answers lookups from cacheText (what FaceLookupCacheToStore() gave an
// earlier run) while fontconfig's configuration, font folders and
// environment are unchanged, so that such a run never starts fontconfig;
// text that is no cache, or a stale one, starts an empty cache. Forgets
// every face found so far.
void StartFaceLookupCache(std::string_view cacheText);
// Stops using a cache, and forgets every face found so far.
void StopFaceLookupCache();
// The cache's text (names and paths only) when a lookup was added since
// the cache started or was last stored; nothing otherwise. Storing it is
// the caller's.
std::optional<std::string> FaceLookupCacheToStore();

// The face the face list preselects (FontList.h), through the cache when one is used.
std::string DefaultFace();
// Whether an installed family has the name, through the cache when one is used.
bool IsInstalledFamily(const std::string& family);
// Every name (in every language) of the installed family that has the name,
// as InstalledFamilyNames gives them, through the cache when one is used.
std::vector<std::string> FamilyNames(const std::string& family);

// How many lookups this process made through fontconfig.
int FontConfigLookups();

} // namespace kanapix
