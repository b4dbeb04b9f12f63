#pragma once

#include "render/canvas/Color.h"
#include "render/canvas/DibCanvas.h"
#include "render/canvas/Picture.h"

#include <cstdint>
#include <string>

namespace kanapix {

// What a picture is drawn with. The alphas are not drawn; they say how
// opaque the text and the background are to be wherever the picture goes.
struct PictureStyle {
    Color textColor { kBlack };
    Color backColor { kWhite };
    std::string fallbackFace {}; // UTF-8 family name; empty: the default face
    bool bold { false };
    uint8_t textAlpha { 255 };
    uint8_t backAlpha { 255 };
};

// A generated picture: the canvas it was drawn on, the part of it that is
// the picture, and what it was drawn with, which tells its text from its
// background when it is written out. It owns all of that, so a caller keeps
// the one value for as long as it shows or saves the picture. An empty
// canvas is no picture.
struct GeneratedPicture {
    CDibCanvas canvas; // 400 x 72, or empty
    int nPictureWidth { 0 };
    int nPictureHeight { 0 };
    PictureStyle style;

    bool IsEmpty() const { return canvas.IsNull(); }
    // The picture's pixels, read in place: valid while this value lives unchanged.
    CPicture Picture() const { return CPicture(canvas, nPictureWidth, nPictureHeight); }
};

} // namespace kanapix
