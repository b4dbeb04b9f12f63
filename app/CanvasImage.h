#pragma once

#include <QImage>

namespace kanapix {

class CDibCanvas;

// A canvas as an opaque image of the same size.
QImage CanvasImage(const CDibCanvas& canvas);

} // namespace kanapix
