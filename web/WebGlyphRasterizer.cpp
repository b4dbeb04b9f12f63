// The glyph rasteriser of the web build: the browser's own text drawing (a
// canvas) in place of FreeType, so that fallback characters come from the
// fonts the visitor has. What it hands back is what the desktop's hands
// back, coverage in a cell 24 pixels high, so that CFallbackFont measures
// and blends it by the same rules.

#include "render/fonts/GlyphRasterizer.h"
#include "web/WebFonts.h"

#include <emscripten.h>

#include <algorithm>

namespace kanapix {

namespace {

// The ascent and descent the browser tells of the CSS font family list
// `fonts` at 100 pixels: its typographic ones, measured on あ.
EM_JS(void, kanapix_font_box, (const char* fonts, double* ascent, double* descent), {
    const canvas = (typeof OffscreenCanvas !== 'undefined') ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.font = '100px ' + UTF8ToString(fonts);
    const m = context.measureText(String.fromCharCode(0x3042));
    HEAPF64[ascent >> 3] = m.fontBoundingBoxAscent;
    HEAPF64[descent >> 3] = m.fontBoundingBoxDescent;
});

// Draws one character of `fonts` at px pixels, its baseline `baseline`
// pixels down, at x = 1 in a canvas of its advance + 2 pixels by cellHeight,
// and writes the ink's opacity (0-255), row by row, to out. Returns the
// advance in whole pixels (the coverage is advance + 2 wide), or -1 when it
// does not fit into capacity bytes.
EM_JS(int, kanapix_draw_cell, (const char* fonts, double px, double baseline, int codePoint, int cellHeight, unsigned char* out, int capacity), {
    const font = px + 'px ' + UTF8ToString(fonts);
    const canvas = (typeof OffscreenCanvas !== 'undefined') ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    let context = canvas.getContext('2d', { willReadFrequently: true });
    context.font = font;
    const text = String.fromCodePoint(codePoint);
    const advance = Math.max(0, Math.round(context.measureText(text).width));
    const width = advance + 2;
    if (width * cellHeight > capacity)
        return -1;
    canvas.width = width;
    canvas.height = cellHeight;
    context = canvas.getContext('2d', { willReadFrequently: true });
    context.font = font;
    context.fillStyle = '#000';
    context.textBaseline = 'alphabetic';
    context.fillText(text, 1, Math.round(baseline));
    const pixels = context.getImageData(0, 0, width, cellHeight).data;
    for (let i = 0; i < width * cellHeight; ++i)
        HEAPU8[out + i] = pixels[i * 4 + 3];
    return advance;
});

} // namespace

struct CGlyphRasterizer::Library {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
};

// Sized as the desktop sizes faces: the Windows ascent and descent span the
// cell. The browser tells only the typographic ones; the catalogue knows
// the Windows ones of the families where the two differ.
struct CGlyphRasterizer::Face {
    std::string fonts; // a CSS font family list
    double px; // the font size
    double ascent; // in pixels at that size: where the baseline lies
};

CGlyphRasterizer::CGlyphRasterizer(int cellHeight)
    : m_cellHeight(cellHeight)
    , m_library(std::make_unique<Library>())
{
}

CGlyphRasterizer::~CGlyphRasterizer() = default;

CGlyphRasterizer::Face* CGlyphRasterizer::Open(const std::string& file, int index)
{
    std::unique_ptr<Face>& slot = m_faces[{ file, index }];
    if (slot)
        return slot.get();
    Face face { BrowserFontList(file), 0, 0 };
    if (const std::optional<WindowsMetrics> known = BrowserWindowsMetrics(file)) {
        face.px = double(m_cellHeight) * known->unitsPerEm / (known->ascent + known->descent);
        face.ascent = known->ascent * face.px / known->unitsPerEm;
    } else {
        double ascent = 0, descent = 0;
        kanapix_font_box(face.fonts.c_str(), &ascent, &descent);
        const double span = ascent + descent;
        face.px = span > 0 ? 100.0 * m_cellHeight / span : m_cellHeight;
        face.ascent = ascent * face.px / 100;
    }
    slot = std::make_unique<Face>(std::move(face));
    return slot.get();
}

// The browser finds a face for every character itself (the family list ends
// in a generic family): the glyph is the character.
unsigned CGlyphRasterizer::GlyphIndex(Face&, char32_t character)
{
    return character;
}

const GlyphImage& CGlyphRasterizer::Render(Face& face, unsigned glyph, bool embolden)
{
    const auto key = std::make_tuple(static_cast<const Face*>(&face), glyph, embolden);
    const auto known = m_glyphs.find(key);
    if (known != m_glyphs.end())
        return known->second;
    GlyphImage& image = m_glyphs[key];
    if (glyph == 0)
        return image;
    std::vector<uint8_t>& buffer = m_library->buffer;
    const int advance = kanapix_draw_cell(face.fonts.c_str(), face.px, face.ascent, static_cast<int>(glyph), m_cellHeight, buffer.data(), static_cast<int>(buffer.size()));
    if (advance < 0)
        return image;
    const int width = advance + 2;
    image.advance = advance;
    image.left = -1;
    image.top = 0;
    image.rows = m_cellHeight;
    image.width = width + (embolden ? 1 : 0);
    image.coverage.assign(static_cast<size_t>(image.width) * image.rows, 0);
    for (int row = 0; row < image.rows; ++row) {
        const uint8_t* in = buffer.data() + static_cast<size_t>(row) * width;
        uint8_t* out = image.coverage.data() + static_cast<size_t>(row) * image.width;
        std::copy_n(in, width, out);
        // Synthetic bold as the desktop makes it: every stroke one pixel
        // wider to the right, and the advance with it.
        if (embolden)
            for (int x = 1; x <= width; ++x)
                out[x] = std::max(out[x], in[x - 1]);
    }
    if (embolden)
        ++image.advance;
    return image;
}

void CGlyphRasterizer::Forget()
{
    m_glyphs.clear();
    m_faces.clear();
}

} // namespace kanapix
