/*
 * Binds a picture to the top-left part of a canvas, or leaves it invalid when the size does not
 * fit.
 */
#include "render/canvas/Picture.h"

namespace kanapix {

CPicture::CPicture(const CDibCanvas& canvas, int width, int height)
{
    if (canvas.IsNull() || width <= 0 || height <= 0 || width > canvas.GetWidth() || height > canvas.GetHeight())
        return;
    m_canvas = &canvas;
    m_width = width;
    m_height = height;
}

CPicture::CPicture(const CDibCanvas& canvas)
    : CPicture(canvas, canvas.GetWidth(), canvas.GetHeight())
{
}

} // namespace kanapix
