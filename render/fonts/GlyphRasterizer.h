#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kanapix {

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

// Font files opened with FreeType and sized so that their Windows ascent and
// descent span a cell of the given height, and every glyph rendered from
// them so far, kept until Forget().
class CGlyphRasterizer {
public:
    struct Face;

    explicit CGlyphRasterizer(int cellHeight);
    ~CGlyphRasterizer();
    CGlyphRasterizer(const CGlyphRasterizer&) = delete;
    CGlyphRasterizer& operator=(const CGlyphRasterizer&) = delete;

    // One face of a font file, opened once; nothing when it does not open.
    Face* Open(const std::string& file, int index);
    // The face's glyph for a character; 0, its missing-glyph shape, when it has none.
    unsigned GlyphIndex(Face& face, char32_t character);
    // Synthetic bold widens every stroke by one pixel to the right, and the
    // advance with it. An empty image for a glyph that does not render.
    const GlyphImage& Render(Face& face, unsigned glyph, bool embolden);

    // Closes every face; what Open() and Render() gave out is gone.
    void Forget();

private:
    struct Library;
    int m_cellHeight;
    std::unique_ptr<Library> m_library;
    // A file that does not open keeps a null entry, so it is tried once.
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> m_faces;
    std::map<std::tuple<const Face*, unsigned, bool>, GlyphImage> m_glyphs;
};

} // namespace kanapix
