/*
 * Draws and measures single Shift-JIS characters with an installed font. Every public call
 * converts the character if it has one, enters CFontEngine::Locked, gets the resolved font through
 * Impl::Font and uses the engine's glyph or font data before the lock is released. The object
 * itself keeps only the face name, the weight and a pointer to a font the engine owns.
 */
#include "render/fonts/FallbackFont.h"

#include "render/text/CodePoints.h"
#include "render/canvas/DibCanvas.h"
#include "render/fonts/FontEngine.h"
#include "render/text/TextEncoding.h"

#include <algorithm>

namespace kanapix {

namespace {

constexpr int kCellHeight = CFallbackFont::kCellHeight;

constexpr uint8_t Blend(uint8_t text, uint8_t back, int coverage)
{
    // Adding 127 rounds to the nearest value. Black text on a 255 background at coverage 128 gives
    // (0 + 255 * 127 + 127) / 255 = 127; coverage 0 gives exactly the background and 255 exactly
    // the text.
    return static_cast<uint8_t>((text * coverage + back * (255 - coverage) + 127) / 255);
}

// The glyph's cell in the background colour, its strokes blended onto it.
void DrawCell(CDibCanvas& canvas, int x, int top, const GlyphImage& image, Color text, Color back)
{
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
            // The left bearing can be negative: with x = 10 and left = -2, column 0 falls on pixel
            // 8, outside the cell, and is skipped.
            const int px = x + image.left + col;
            const int coverage = image.coverage[static_cast<size_t>(row) * image.width + col];
            if (px < clipLeft || px >= clipRight || coverage == 0)
                continue;
            canvas.SetPixel(px, y, coverage == 255 ? text : MakeColor(Blend(RedOf(text), RedOf(back), coverage), Blend(GreenOf(text), GreenOf(back), coverage), Blend(BlueOf(text), BlueOf(back), coverage)));
        }
    }
}

} // namespace

struct CFallbackFont::Impl {
    std::string face;
    bool bold { false };
    ResolvedFont* font { nullptr };
    uint64_t generation { 0 };

    // Resolves the face on first use only: a font that draws nothing never starts the engine.
    ResolvedFont& Font(CFontEngine& engine)
    {
        // Forget destroys the resolved fonts and raises the generation, so after a change the
        // stored pointer must not be followed, only replaced.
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
    return CFontEngine::Locked([&](CFontEngine& engine) { return engine.Character(m_impl->Font(engine), Cp932CharToCodePoint(character)).advance; });
}

void CFallbackFont::DrawCharacter(CDibCanvas& canvas, int x, int top, std::string_view character, Color text, Color back)
{
    CFontEngine::Locked([&](CFontEngine& engine) {
        // The glyph belongs to the engine, so it is drawn while the lock is held; once released,
        // another thread could make the engine forget it.
        DrawCell(canvas, x, top, engine.Character(m_impl->Font(engine), Cp932CharToCodePoint(character)), text, back);
    });
}

bool CFallbackFont::CanDraw(std::string_view character)
{
    return CFontEngine::Locked([&](CFontEngine& engine) { return engine.HasGlyph(m_impl->Font(engine), Cp932CharToCodePoint(character)); });
}

std::string CFallbackFont::ResolvedFamily()
{
    // The lambda returns a copy of the string, made under the lock, so the caller's value outlives
    // a later Forget.
    return CFontEngine::Locked([&](CFontEngine& engine) { return m_impl->Font(engine).family; });
}

std::string CFallbackFont::ResolvedFile()
{
    return CFontEngine::Locked([&](CFontEngine& engine) { return m_impl->Font(engine).file; });
}

} // namespace kanapix
