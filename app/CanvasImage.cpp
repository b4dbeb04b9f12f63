#include "app/CanvasImage.h"

#include "render/OutputPicture.h"
#include "render/Picture.h"

namespace kanapix {

QImage CanvasImage(const CDibCanvas& canvas)
{
    const CPicture picture(canvas);
    if (!picture.IsValid())
        return {};
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        picture.ReadRow(y, row);
        for (int x = 0; x < picture.Width(); ++x)
            row[x] |= 0xFF000000; // opaque
    }
    return image;
}

QImage PictureImage(const CRgbaPicture& picture)
{
    if (!picture.IsValid())
        return {};
    // Both read a pixel as the word 0xAARRGGBB.
    QImage image(picture.Width(), picture.Height(), picture.IsOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    for (int y = 0; y < picture.Height(); ++y)
        picture.ReadRow(y, reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

} // namespace kanapix
