/*
 * Checks the requested size against the canvas and then points at its pixel rows, leaving the row
 * pointer null on failure.
 */
#include "export/PictureCut.h"

namespace kanapix {

CPictureCut::CPictureCut(const CDibCanvas& canvas, int width, int height)
{
    if (canvas.IsNull() || width <= 0 || height <= 0 || width > canvas.GetWidth() || height > canvas.GetHeight())
        return;
    const CDibCanvas* source = &canvas;
    if (canvas.GetBPP() != 32) {
        if (!m_copy.Create(width, height))
            return;
        canvas.CopyTo(m_copy, 0, 0, width, height);
        source = &m_copy;
    }
    // A 32-bit canvas is not copied, so it must outlive this object.
    m_row0 = source->GetBits();
    m_pitch = source->GetPitch();
    m_width = width;
    m_height = height;
}

} // namespace kanapix
