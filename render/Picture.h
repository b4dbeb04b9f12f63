#pragma once

#include "render/DibCanvas.h"

#include <cstdint>

namespace kanapix {

// A pixel as everything downstream of the canvas reads it: 0x00RRGGBB.
using Rgb = uint32_t;
constexpr uint8_t RedOfRgb(Rgb pixel) { return static_cast<uint8_t>(pixel >> 16); }
constexpr uint8_t GreenOfRgb(Rgb pixel) { return static_cast<uint8_t>(pixel >> 8); }
constexpr uint8_t BlueOfRgb(Rgb pixel) { return static_cast<uint8_t>(pixel); }
constexpr Rgb RgbOf(Color color)
{
    return static_cast<Rgb>(RedOf(color)) << 16 | static_cast<Rgb>(GreenOf(color)) << 8 | BlueOf(color);
}

// A picture: the top-left Width() x Height() pixels of a canvas, the form in
// which generation hands its result to the file writers, the window and the
// command line. It reads the canvas in place (the canvas must outlive it)
// and is the one place outside the canvas that knows how canvases store
// their pixels; a 1-bit canvas (a glyph) reads through its colour table.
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

    Rgb Pixel(int x, int y) const;
    // Row y into out, Width() pixels.
    void ReadRow(int y, Rgb* out) const;

private:
    const CDibCanvas* m_canvas { nullptr };
    int m_width { 0 };
    int m_height { 0 };
};

} // namespace kanapix
