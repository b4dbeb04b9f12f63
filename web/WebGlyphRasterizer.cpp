// The glyph rasteriser of the web build: the browser's own text drawing (a
// canvas) in place of FreeType, so that fallback characters come from the
// fonts the visitor has. What it hands back is what the desktop's hands
// back, coverage in a cell 24 pixels high, so that CFallbackFont measures
// and blends it by the same rules.

#include "render/fonts/GlyphRasterizer.h"

#include <emscripten.h>

#include <algorithm>

namespace kanapix {

// Draws one character of the CSS font family list `family` so that the
// font's ascent and descent span cellHeight pixels, at x = 1 in a canvas of
// its advance + 2 pixels, and writes the ink's opacity (0-255), row by row,
// to out. Returns the advance in whole pixels (the coverage is advance + 2
// wide), or -1 when it does not fit into capacity bytes.
EM_JS(int, kanapix_draw_cell, (const char* family, int codePoint, int cellHeight, unsigned char* out, int capacity), {
    const fonts = UTF8ToString(family);
    const canvas = Module.kanapixGlyphCanvas || (Module.kanapixGlyphCanvas = (typeof OffscreenCanvas !== 'undefined')
        ? new OffscreenCanvas(64, 64) : document.createElement('canvas'));
    let context = canvas.getContext('2d', { willReadFrequently: true });
    const sizes = Module.kanapixFontSizes || (Module.kanapixFontSizes = new Map());
    let size = sizes.get(fonts);
    if (size === undefined) {
        // Sized as the desktop sizes faces: the Windows ascent and descent
        // span the cell. The browser tells only the typographic ones; the
        // page knows the Windows ones of the families where they differ.
        const known = (Module.kanapixWindowsMetrics || {})[fonts.split(',')[0].trim().split(String.fromCharCode(34)).join(String())];
        if (known) {
            const px = cellHeight * known[2] / (known[0] + known[1]);
            size = { px: px, ascent: known[0] * px / known[2] };
        } else {
            context.font = '100px ' + fonts;
            const m = context.measureText('\u3042');
            const span = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
            const px = span > 0 ? 100 * cellHeight / span : cellHeight;
            size = { px: px, ascent: m.fontBoundingBoxAscent * px / 100 };
        }
        sizes.set(fonts, size);
    }
    context.font = size.px + 'px ' + fonts;
    const text = String.fromCodePoint(codePoint);
    const advance = Math.max(0, Math.round(context.measureText(text).width));
    const width = advance + 2;
    if (width * cellHeight > capacity)
        return -1;
    if (canvas.width < width || canvas.height < cellHeight) {
        canvas.width = Math.max(canvas.width, width);
        canvas.height = Math.max(canvas.height, cellHeight);
        context = canvas.getContext('2d', { willReadFrequently: true });
        context.font = size.px + 'px ' + fonts;
    }
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = '#000';
    context.textBaseline = 'alphabetic';
    context.fillText(text, 1, Math.round(size.ascent));
    const pixels = context.getImageData(0, 0, width, cellHeight).data;
    for (let i = 0; i < width * cellHeight; ++i)
        HEAPU8[out + i] = pixels[i * 4 + 3];
    return advance;
});

struct CGlyphRasterizer::Library {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
};

struct CGlyphRasterizer::Face {
    std::string fonts; // a CSS font family list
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
    if (!slot)
        slot = std::make_unique<Face>(Face { file });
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
    const int advance = kanapix_draw_cell(face.fonts.c_str(), static_cast<int>(glyph), m_cellHeight, buffer.data(), static_cast<int>(buffer.size()));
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
