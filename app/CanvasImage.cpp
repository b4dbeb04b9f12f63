#include "app/CanvasImage.h"

#include "render/DibCanvas.h"

namespace kanapix {

QImage CanvasImage(const CDibCanvas& canvas)
{
    if (canvas.IsNull() || canvas.GetBPP() != 32)
        return {};
    QImage image(canvas.GetWidth(), canvas.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < canvas.GetHeight(); ++y) {
        const uint8_t* from = canvas.GetBits() + static_cast<size_t>(y) * canvas.GetPitch();
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < canvas.GetWidth(); ++x, from += 4)
            to[x] = qRgb(from[2], from[1], from[0]);
    }
    return image;
}

} // namespace kanapix
