#pragma once

#include <QImage>

namespace kanapix {

class CDibCanvas;

// A 32-bit canvas as an opaque image of the same size; the canvas's unused
// fourth byte is not carried over as alpha.
QImage CanvasImage(const CDibCanvas& canvas);

} // namespace kanapix
