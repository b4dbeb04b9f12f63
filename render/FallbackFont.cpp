/*
 * Measures and draws single Shift-JIS characters with installed fonts, through one font engine
 * that the whole process shares. Each public call takes the engine's lock, resolves the object's
 * face name and weight to a font if needed, and looks the character up in that font's glyph cache,
 * rendering it on the first request. A new font configuration, or starting or stopping the lookup
 * cache, throws away the resolved fonts and glyphs and raises a generation number. The font
 * objects compare that number with their own before they use a pointer into the engine.
 */
#include "render/FallbackFont.h"

#include "render/CodePoints.h"
#include "render/DibCanvas.h"
#include "render/FaceLookup.h"
#include "render/GlyphRasterizer.h"
#include "render/TextEncoding.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kanapix {

namespace {

constexpr int kCellHeight = CFallbackFont::kCellHeight;

// What a face name and weight resolved to, with the glyph each character
// drew with so far.
struct ResolvedFont {
    std::string family;
    std::string file;
    std::string generic;
    bool bold { false };
    // Stays null when the lookup finds no face; each character then gets the engine's m_nothing
    // image and counts as not drawable.
    CGlyphRasterizer::Face* face { nullptr };
    bool embolden { false };
    // Each character's glyph so far, and whether an installed face has it
    // (a missing-glyph box when none has).
    std::unordered_map<char32_t, std::pair<const GlyphImage*, bool>> characters;
};

constexpr uint8_t Blend(uint8_t text, uint8_t back, int coverage)
{
    // Adding 127 rounds to the nearest value: text 10 on back 0 at coverage 200 is 2000 / 255 =
    // 7.84, and 2127 / 255 gives 8 where plain division would give 7.
    return static_cast<uint8_t>((text * coverage + back * (255 - coverage) + 127) / 255);
}

// The font engine's state, shared by the whole process: the faces chosen so
// far and the glyphs rendered from them.
class CFontEngine {
public:
    static CFontEngine& Instance()
    {
        static CFontEngine engine;
        return engine;
    }

    std::mutex& Mutex() { return m_mutex; }
    uint64_t Generation() const { return m_generation; }
    CFaceLookup& Lookup() { return m_lookup; }

    ResolvedFont& Resolve(const std::string& name, bool bold)
    {
        // The slot is kept even when no face is found, so a failed lookup is not repeated until
        // Forget.
        std::unique_ptr<ResolvedFont>& slot = m_fonts[{ name, bold }];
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

    const GlyphImage& Character(ResolvedFont& font, char32_t character) { return *Known(font, character).first; }

    bool HasGlyph(ResolvedFont& font, char32_t character) { return Known(font, character).second; }

    // Every face and glyph goes; the fonts resolve again on their next use.
    void Forget()
    {
        m_fonts.clear();
        m_rasterizer.Forget();
        // Tells every CFallbackFont that its stored ResolvedFont pointer, freed by the clear
        // above, must be fetched again.
        ++m_generation;
    }

private:
    // The returned reference outlives later insertions, since std::unordered_map keeps its
    // elements in place when it grows. It ends with Forget, so callers use it only while they hold
    // the lock.
    const std::pair<const GlyphImage*, bool>& Known(ResolvedFont& font, char32_t character)
    {
        const auto known = font.characters.find(character);
        if (known != font.characters.end())
            return known->second;
        return font.characters.emplace(character, Render(font, character)).first->second;
    }

    std::pair<const GlyphImage*, bool> Render(ResolvedFont& font, char32_t character)
    {
        if (!font.face)
            return { &m_nothing, false };
        // Index 0 means the face lacks the character. The order of choice is the font's own face,
        // then another face the lookup offers for this character, then glyph 0 of the own face.
        if (const unsigned glyph = m_rasterizer.GlyphIndex(*font.face, character))
            return { &m_rasterizer.Render(*font.face, glyph, font.embolden), true };
        if (!IsControl(character)) {
            if (const auto choice = m_lookup.CharacterFace(character, font.family, font.generic, font.bold)) {
                if (CGlyphRasterizer::Face* other = m_rasterizer.Open(choice->file, choice->index)) {
                    if (const unsigned glyph = m_rasterizer.GlyphIndex(*other, character))
                        return { &m_rasterizer.Render(*other, glyph, choice->embolden), true };
                }
            }
        }
        // No installed face has it: the chosen face's own missing-glyph shape.
        // A control character is no character to draw, and counts as drawn.
        return { &m_rasterizer.Render(*font.face, 0, font.embolden), IsControl(character) };
    }

    std::mutex m_mutex;
    uint64_t m_generation { 1 };
    CFaceLookup m_lookup;
    CGlyphRasterizer m_rasterizer { kCellHeight };
    std::map<std::pair<std::string, bool>, std::unique_ptr<ResolvedFont>> m_fonts;
    const GlyphImage m_nothing {};
};

// The glyph's cell in the background colour, its strokes blended onto it.
void DrawCell(CDibCanvas& canvas, int x, int top, const GlyphImage& image, Color text, Color back)
{
    // The cell is as wide as the advance that MeasureCharacter returns, so characters placed one
    // advance apart neither overlap nor leave gaps.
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
            // A negative image.left puts ink before the cell: with x = 10 and left = -1 the first
            // column falls on 9 and is skipped, so the neighbouring cell stays untouched.
            const int px = x + image.left + col;
            const int coverage = image.coverage[static_cast<size_t>(row) * image.width + col];
            if (px < clipLeft || px >= clipRight || coverage == 0)
                continue;
            // Blending uses the back argument, not the pixel on the canvas, which FillRect has
            // already set to that colour. Full coverage takes the text colour directly, the same
            // value Blend would give.
            canvas.SetPixel(px, y, coverage == 255 ? text : MakeColor(Blend(RedOf(text), RedOf(back), coverage), Blend(GreenOf(text), GreenOf(back), coverage), Blend(BlueOf(text), BlueOf(back), coverage)));
        }
    }
}

// Runs work on the engine, one thread at a time.
template <typename Work>
auto Locked(Work work)
{
    CFontEngine& engine = CFontEngine::Instance();
    std::lock_guard lock(engine.Mutex());
    // The auto return type makes this a copy, finished before the lock is released, so no
    // reference into the engine gets out. work must not call a public CFallbackFont function,
    // because std::mutex cannot be locked twice by one thread.
    return work(engine);
}

} // namespace

struct CFallbackFont::Impl {
    std::string face;
    bool bold { false };
    // Owned by the engine's m_fonts and valid only while generation equals the engine's.
    ResolvedFont* font { nullptr };
    uint64_t generation { 0 };

    // Resolves the face on first use only: a font that draws nothing never starts the engine.
    ResolvedFont& Font(CFontEngine& engine)
    {
        // If the engine has gone from generation 1 to 2, a font still holding 1 resolves again
        // instead of following a pointer to a destroyed ResolvedFont.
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

// Defined here because destroying the std::unique_ptr needs the complete Impl.
CFallbackFont::~CFallbackFont() = default;

int CFallbackFont::MeasureCharacter(std::string_view character)
{
    // Measuring renders the glyph and caches it, so drawing the same character afterwards finds it
    // ready.
    return Locked([&](CFontEngine& engine) { return engine.Character(m_impl->Font(engine), Cp932CharToCodePoint(character)).advance; });
}

void CFallbackFont::DrawCharacter(CDibCanvas& canvas, int x, int top, std::string_view character, Color text, Color back)
{
    assert(!canvas.IsNull());
    Locked([&](CFontEngine& engine) {
        DrawCell(canvas, x, top, engine.Character(m_impl->Font(engine), Cp932CharToCodePoint(character)), text, back);
    });
}

bool CFallbackFont::CanDraw(std::string_view character)
{
    // A control character counts as drawable once the font has a face; without a face the answer
    // is false for every character.
    return Locked([&](CFontEngine& engine) { return engine.HasGlyph(m_impl->Font(engine), Cp932CharToCodePoint(character)); });
}

std::string CFallbackFont::ResolvedFamily()
{
    return Locked([&](CFontEngine& engine) { return m_impl->Font(engine).family; });
}

std::string CFallbackFont::ResolvedFile()
{
    return Locked([&](CFontEngine& engine) { return m_impl->Font(engine).file; });
}

bool CFallbackFont::UseFontConfiguration(const std::string& fontsConfPath)
{
    return Locked([&](CFontEngine& engine) {
        // On failure nothing is forgotten, and the fonts and glyphs resolved so far stay in use.
        if (!LoadFontConfiguration(fontsConfPath))
            return false;
        engine.Forget();
        engine.Lookup().ConfigurationChanged();
        return true;
    });
}

void CFallbackFont::StartLookupCache(std::string_view cacheText)
{
    Locked([&](CFontEngine& engine) {
        engine.Lookup().StartCache(cacheText);
        // Fonts resolved earlier are dropped so that their next use goes through the lookup again,
        // now with the cache started.
        engine.Forget();
    });
}

void CFallbackFont::StopLookupCache()
{
    Locked([&](CFontEngine& engine) {
        engine.Lookup().StopCache();
        engine.Forget();
    });
}

std::optional<std::string> CFallbackFont::LookupCacheToStore()
{
    return Locked([&](CFontEngine& engine) { return engine.Lookup().TakeCacheText(); });
}

std::string CFallbackFont::DefaultFace()
{
    return Locked([&](CFontEngine& engine) { return engine.Lookup().DefaultFace(); });
}

bool CFallbackFont::IsInstalledFamily(const std::string& family)
{
    return Locked([&](CFontEngine& engine) { return engine.Lookup().IsInstalledFamily(family); });
}

int CFallbackFont::FontConfigLookups()
{
    return Locked([&](CFontEngine& engine) { return engine.Lookup().Lookups(); });
}

} // namespace kanapix
