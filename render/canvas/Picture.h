#pragma once

#include "render/canvas/DibCanvas.h"

#include <span>

namespace kanapix {

// A picture: the top-left Width() x Height() pixels of a canvas, the form in
// which generation hands its result to the file writers, the window and the
// command line. It reads the canvas in place (the canvas must outlive it).
class CPicture {
public:
    CPicture() = default;
    CPicture(const CDibCanvas& canvas, int width, int height);
    // The whole canvas.
    explicit CPicture(const CDibCanvas& canvas);

    // False when there is nothing to read: an empty canvas, or a size that
    // is not positive or reaches past the canvas.
    bool IsValid() const { return m_canvas != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    Color Pixel(int x, int y) const { return m_canvas->GetPixel(x, y); }
    // Row y, Width() pixels.
    std::span<const Color> Row(int y) const { return m_canvas->Row(y).first(static_cast<size_t>(m_width)); }

private:
    const CDibCanvas* m_canvas { nullptr };
    int m_width { 0 };
    int m_height { 0 };
};

} // namespace kanapix
