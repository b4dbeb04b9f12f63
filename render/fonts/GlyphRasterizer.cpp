/*
 * Turns a glyph of a font file into an 8-bit coverage image placed in a fixed-height cell. A
 * caller opens a face, maps a character to a glyph index and renders that index; faces and images
 * sit in two maps, so a repeated request costs a lookup. The image map is keyed by face pointer,
 * which ties its lifetime to that of the face map.
 */
#include "render/fonts/GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kanapix {

namespace {

// One pixel, in FreeType's 26.6 units.
constexpr FT_Pos kBoldWidening = 64;

} // namespace

struct CGlyphRasterizer::Face {
    FT_Face face { nullptr };
    int baseline { 0 }; // rows from the top of the cell
};

struct CGlyphRasterizer::Library {
    FT_Library library { nullptr };

    Library()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Library()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

CGlyphRasterizer::CGlyphRasterizer(int cellHeight)
    : m_cellHeight(cellHeight)
{
}

CGlyphRasterizer::~CGlyphRasterizer()
{
    // Face has no destructor that closes its FT_Face, and m_library is destroyed after this body,
    // so the faces are closed here while their library still exists.
    Forget();
}

CGlyphRasterizer::Face* CGlyphRasterizer::Open(const std::string& file, int index)
{
    // FreeType starts with the first face: a run that draws nothing never starts it.
    if (!m_library)
        m_library = std::make_unique<Library>();
    auto [slot, added] = m_faces.try_emplace({ file, index });
    // A new entry starts null and is filled only on success. If FreeType did not start, every
    // entry stays null, and as m_library is kept, Forget() brings no second start.
    if (!added || !m_library->library)
        return slot->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(m_library->library, file.c_str(), index, &face) != 0)
        return nullptr;
    // GlyphIndex() passes Unicode code points, so the face must look them up through its Unicode
    // charmap.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto sized = std::make_unique<Face>();
    sized->face = face;
    if (FT_IS_SCALABLE(face)) {
        // A height of 24 asks for the Windows ascent plus descent to be 24 pixels.
        double ascent = face->ascender;
        double extent = face->ascender - face->descender;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        // Version 0xFFFF is FreeType's mark for a missing OS/2 table. usWinDescent counts
        // downwards as a positive number and is added, while hhea's Descender is normally negative
        // and is subtracted.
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
        // With a cell of 24, an em of 1000, ascent 900 and descent 300, extent is 1200, ppem 20
        // and the baseline row 18. At 72 dpi a point is a pixel, so ppem * 64 is the size in 26.6
        // units.
        const double ppem = m_cellHeight * face->units_per_EM / extent;
        FT_Set_Char_Size(face, 0, std::lround(ppem * 64), 72, 72);
        sized->baseline = static_cast<int>(std::lround(ascent * m_cellHeight / extent));
    } else if (face->num_fixed_sizes > 0) {
        int best = 0;
        // Bitmap-only fonts cannot be scaled: the strike nearest in height wins, the earlier one
        // on a tie.
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - m_cellHeight) < std::abs(face->available_sizes[best].height - m_cellHeight))
                best = i;
        FT_Select_Size(face, best);
        sized->baseline = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    }
    slot->second = std::move(sized);
    return slot->second.get();
}

unsigned CGlyphRasterizer::GlyphIndex(Face& face, char32_t character)
{
    return FT_Get_Char_Index(face.face, character);
}

const GlyphImage& CGlyphRasterizer::Render(Face& sized, unsigned glyph, bool embolden)
{
    // Map nodes do not move, so a returned reference outlives later insertions. A failed glyph
    // keeps its empty image and is not loaded again.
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
    FT_Library library = m_library->library;
    // The slot may only borrow its bitmap from the face, so it must own a copy before the pixels
    // are changed in place.
    if (embolden && !outline && FT_GlyphSlot_Own_Bitmap(loaded) == 0)
        FT_Bitmap_Embolden(library, &loaded->bitmap, kBoldWidening, 0);

    // Adding 32 rounds 26.6 units to the nearest pixel: 650 becomes 10.
    image.advance = std::max<int>(0, static_cast<int>((advance + 32) >> 6));
    image.left = loaded->bitmap_left;
    image.top = sized.baseline - loaded->bitmap_top;

    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    const FT_Bitmap* source = &loaded->bitmap;
    if (source->pixel_mode != FT_PIXEL_MODE_GRAY) {
        // On failure the advance and position stay set, with no coverage to draw.
        if (FT_Bitmap_Convert(library, source, &gray, 1) != 0) {
            FT_Bitmap_Done(library, &gray);
            return image;
        }
        source = &gray;
    }
    // Scales to 0..255 whatever the depth: a converted 1-bit bitmap has 2 grays, so its 1 becomes
    // 255, while 256 grays pass unchanged.
    const int levels = std::max(1, source->num_grays - 1);
    image.width = static_cast<int>(source->width);
    image.rows = static_cast<int>(source->rows);
    image.coverage.resize(static_cast<size_t>(image.width) * image.rows);
    for (int row = 0; row < image.rows; ++row) {
        // A negative pitch means the bottom row comes first in memory, so rows are read from the
        // far end.
        const unsigned char* bits = source->pitch >= 0 ? source->buffer + row * source->pitch
                                                       : source->buffer + (image.rows - 1 - row) * -source->pitch;
        for (int col = 0; col < image.width; ++col)
            image.coverage[static_cast<size_t>(row) * image.width + col] = static_cast<uint8_t>(std::min(255, bits[col] * 255 / levels));
    }
    FT_Bitmap_Done(library, &gray);
    return image;
}

void CGlyphRasterizer::Forget()
{
    // Images must go with the faces: a later Face could get a freed one's address and match its
    // stale keys.
    m_glyphs.clear();
    for (auto& [key, face] : m_faces)
        if (face)
            FT_Done_Face(face->face);
    m_faces.clear();
}

} // namespace kanapix
