/*
 * Turns a name and weight into an opened face, and a character into a rendered glyph, keeping both
 * until Forget. Resolve asks the lookups for a face, Known keeps each character's result and
 * Render makes it on first need. The free functions below reach the one shared engine through
 * Locked. Its mutex is not recursive, so work passed to Locked must not call those functions or
 * Locked again.
 */
#include "render/fonts/FontEngine.h"

#include "render/text/CodePoints.h"
#include "render/fonts/FaceNames.h"

namespace kanapix {

CFontEngine::CFontEngine()
    : m_rasterizer(kFallbackCellHeight)
{
}

CFontEngine& CFontEngine::Instance()
{
    static CFontEngine engine;
    return engine;
}

ResolvedFont& CFontEngine::Resolve(const std::string& name, bool bold)
{
    std::unique_ptr<ResolvedFont>& slot = m_fonts[{ name, bold }];
    // A slot is filled once and its font lives on the heap, so the reference handed out stays
    // valid until Forget. A name that found no face keeps its slot too.
    if (slot)
        return *slot;
    slot = std::make_unique<ResolvedFont>();
    slot->bold = bold;
    slot->generic = KindOf(name).generic;
    if (const std::optional<FaceChoice> choice = m_lookup.Face(name, bold)) {
        slot->family = choice->family;
        slot->file = choice->file;
        slot->face = m_rasterizer.Open(choice->file, choice->index);
        slot->embolden = choice->embolden;
    }
    return *slot;
}

void CFontEngine::Forget()
{
    // The fonts hold raw pointers to the rasterizer's faces and glyphs, so both are dropped
    // together; the new generation tells holders of a ResolvedFont to resolve again.
    m_fonts.clear();
    m_rasterizer.Forget();
    ++m_generation;
}

const std::pair<const GlyphImage*, bool>& CFontEngine::Known(ResolvedFont& font, char32_t character)
{
    const auto known = font.characters.find(character);
    if (known != font.characters.end())
        return known->second;
    // Misses are stored like hits, so a character no face has is searched for once per font.
    return font.characters.emplace(character, Render(font, character)).first->second;
}

std::pair<const GlyphImage*, bool> CFontEngine::Render(ResolvedFont& font, char32_t character)
{
    if (!font.face)
        return { &m_nothing, false };
    // Glyph index 0 is the missing-glyph shape, so only a nonzero index means that the face has
    // the character.
    if (const unsigned glyph = m_rasterizer.GlyphIndex(*font.face, character))
        return { &m_rasterizer.Render(*font.face, glyph, font.embolden), true };
    if (!IsControl(character)) {
        if (const auto choice = m_lookup.CharacterFace(character, font.family, font.generic, font.bold)) {
            if (CGlyphRasterizer::Face* other = m_rasterizer.Open(choice->file, choice->index)) {
                // The chosen file is checked again after opening; if it lacks the character, the
                // missing-glyph shape below is used.
                if (const unsigned glyph = m_rasterizer.GlyphIndex(*other, character))
                    return { &m_rasterizer.Render(*other, glyph, choice->embolden), true };
            }
        }
    }
    // No installed face has it: the chosen face's own missing-glyph shape.
    // A control character is no character to draw, and counts as drawn.
    return { &m_rasterizer.Render(*font.face, 0, font.embolden), IsControl(character) };
}

bool UseFontConfiguration(const std::string& fontsConfPath)
{
    return CFontEngine::Locked([&](CFontEngine& engine) {
        if (!LoadFontConfiguration(fontsConfPath))
            return false;
        engine.Forget();
        engine.Lookup().ConfigurationChanged();
        return true;
    });
}

void StartFaceLookupCache(std::string_view cacheText)
{
    CFontEngine::Locked([&](CFontEngine& engine) {
        engine.Lookup().StartCache(cacheText);
        // Faces resolved before the switch would otherwise stay in m_fonts and never be asked for
        // through the new cache.
        engine.Forget();
    });
}

void StopFaceLookupCache()
{
    CFontEngine::Locked([&](CFontEngine& engine) {
        engine.Lookup().StopCache();
        engine.Forget();
    });
}

std::optional<std::string> FaceLookupCacheToStore()
{
    return CFontEngine::Locked([&](CFontEngine& engine) { return engine.Lookup().TakeCacheText(); });
}

std::string DefaultFace()
{
    return CFontEngine::Locked([&](CFontEngine& engine) { return engine.Lookup().DefaultFace(); });
}

bool IsInstalledFamily(const std::string& family)
{
    // FamilyNames takes the lock itself, so this must stay outside Locked.
    return !FamilyNames(family).empty();
}

std::vector<std::string> FamilyNames(const std::string& family)
{
    return CFontEngine::Locked([&](CFontEngine& engine) { return engine.Lookup().FamilyNames(family); });
}

int FontConfigLookups()
{
    return CFontEngine::Locked([&](CFontEngine& engine) { return engine.Lookup().Lookups(); });
}

} // namespace kanapix
