#pragma once

#include "render/Color.h"
#include "render/DibCanvas.h"

#include <cstddef>
#include <cstdint>

namespace kanapix {

// The picture to be written: the top-left width x height pixels of a canvas,
// read as rows of blue, green, red and one unused byte, top row first. A
// canvas in the 1-bit form is read through a 32-bit copy.
class CPictureCut {
public:
    CPictureCut(const CDibCanvas& canvas, int width, int height);
    CPictureCut(const CPictureCut&) = delete;
    CPictureCut& operator=(const CPictureCut&) = delete;

    // False when there is nothing to cut: an empty canvas, or a size that is
    // not positive or reaches past the canvas.
    bool IsValid() const { return m_row0 != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const uint8_t* Row(int y) const { return m_row0 + static_cast<ptrdiff_t>(y) * m_pitch; }
    Color GetPixel(int x, int y) const
    {
        const uint8_t* p = Row(y) + x * 4;
        return MakeColor(p[2], p[1], p[0]);
    }

private:
    CDibCanvas m_copy;
    const uint8_t* m_row0 { nullptr };
    int m_pitch { 0 };
    int m_width { 0 };
    int m_height { 0 };
};

} // namespace kanapix
