#pragma once

#include <QImage>

namespace kanapix {

class CDibCanvas;
class CRgbaPicture;

// A canvas as an opaque image of the same size.
QImage CanvasImage(const CDibCanvas& canvas);
// A prepared picture as an image of the same size and pixels, with an alpha
// channel unless it is opaque.
QImage PictureImage(const CRgbaPicture& picture);

} // namespace kanapix
