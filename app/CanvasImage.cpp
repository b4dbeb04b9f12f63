/*
 * Copies a canvas or a prepared picture into a QImage, row by row, one 32-bit word per pixel. An
 * invalid source gives a null image, so callers can test isNull().
 */
#include "app/CanvasImage.h"

#include "render/picture/OutputPicture.h"
#include "render/canvas/Picture.h"

#include <vector>

namespace kanapix {

QImage CanvasImage(const CDibCanvas& canvas)
{
    const CPicture picture(canvas);
    if (!picture.IsValid())
        return {};
    // Format_RGB32 wants 0xFF in the top byte, hence the OR below.
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (const Color pixel : picture.Row(y))
            *to++ = 0xFF000000 | RgbOf(pixel); // opaque
    }
    return image;
}

QImage PictureImage(const CRgbaPicture& picture)
{
    if (!picture.IsValid())
        return {};
    // Both read a pixel as the word 0xAARRGGBB.
    QImage image(picture.Width(), picture.Height(), picture.IsOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // One buffer serves every row; its size equals the image width, which keeps the writes inside
    // the scan line.
    std::vector<Argb> row(static_cast<size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, row.data());
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (const Argb pixel : row)
            *to++ = ArgbOf(pixel);
    }
    return image;
}

} // namespace kanapix
