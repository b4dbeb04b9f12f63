#pragma once

#include "render/canvas/Color.h"
#include "render/fonts/FontEngine.h"

#include <memory>
#include <string>
#include <string_view>

namespace kanapix {

class CDibCanvas;

// The installed font that draws every character the glyph set lacks: a face
// found by name through fontconfig, sized so that its cell is 24 pixels high,
// normal or bold. Constructing it is cheap; the font engine starts on first use.
class CFallbackFont {
public:
    static constexpr int kCellHeight = kFallbackCellHeight;

    // face: a family name in UTF-8; bold: weight 700 instead of 400.
    CFallbackFont(std::string face, bool bold);
    ~CFallbackFont();
    CFallbackFont(const CFallbackFont&) = delete;
    CFallbackFont& operator=(const CFallbackFont&) = delete;

    // The advance of one Shift-JIS character (one or two bytes), in whole pixels.
    int MeasureCharacter(std::string_view character);

    // Draws the character's opaque cell, MeasureCharacter() x 24 pixels with
    // its top-left corner at (x, top): the background colour, strokes in the
    // text colour, edges blended between the two. Strokes reaching past the
    // cell are cut off at its edges; all of it is clipped to the canvas.
    void DrawCharacter(CDibCanvas& canvas, int x, int top, std::string_view character, Color text, Color back);

    // Whether an installed face has the character (one or two Shift-JIS
    // bytes); when none has, it is drawn as the face's missing-glyph box.
    bool CanDraw(std::string_view character);

    // The file and family that the face name resolved to, the family by the
    // name the face list shows (for diagnostics and tests).
    std::string ResolvedFamily();
    std::string ResolvedFile();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kanapix
