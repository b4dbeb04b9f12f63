#pragma once

// OutputPicture: a picture as it leaves the program, grown and framed and
// perhaps with a transparent background.
//
//     CRgbaPicture out = PrepareOutput(result.Picture(), { .scale = 4, .transparent = true,
//                                                          .textColor = text, .backColor = back });
//
// The writers, the clipboard and drag and drop all take the prepared picture;
// with the default options it has the generated picture's pixels, opaque.

#include "render/Color.h"
#include "render/Picture.h"

#include <cstdint>
#include <vector>

namespace kanapix {

// A pixel with its opacity: 0xAARRGGBB, not premultiplied.
using Argb = uint32_t;
constexpr uint8_t AlphaOfArgb(Argb pixel) { return static_cast<uint8_t>(pixel >> 24); }
constexpr Argb MakeArgb(uint8_t alpha, Rgb rgb) { return static_cast<Argb>(alpha) << 24 | (rgb & 0xFFFFFF); }

// A picture that owns its pixels, each with an alpha.
class CRgbaPicture {
public:
    CRgbaPicture() = default;
    // Every pixel `fill`; invalid unless both sides are positive.
    CRgbaPicture(int width, int height, Argb fill);

    bool IsValid() const { return m_width > 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Argb Pixel(int x, int y) const { return m_pixels[Index(x, y)]; }
    void SetPixel(int x, int y, Argb pixel) { m_pixels[Index(x, y)] = pixel; }
    // Row y, Width() pixels.
    const Argb* Row(int y) const { return m_pixels.data() + Index(0, y); }
    Argb* Row(int y) { return m_pixels.data() + Index(0, y); }
    // True when no pixel lets anything show through.
    bool IsOpaque() const;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x); }

    int m_width { 0 };
    int m_height { 0 };
    std::vector<Argb> m_pixels;
};

constexpr int kMinOutputScale = 1;
constexpr int kMaxOutputScale = 8;
constexpr int kMaxOutputMargin = 64;

struct OutputOptions {
    int scale { 1 }; // every pixel becomes a scale x scale block
    int margin { 0 }; // output pixels of background on every side
    bool transparent { false };
    // The colours the picture was generated with: the margin's colour, and
    // what a transparent background and the text's edges are worked out from.
    Color textColor { kBlack };
    Color backColor { kWhite };
};

// The picture scaled (nearest neighbour), with its margin. With a transparent
// background the background colour becomes fully transparent and every
// other pixel the text colour, with the share of text it shows as its alpha:
// laid over the background colour it gives the opaque picture again, within
// one step per channel. Invalid for an invalid picture or options out of range.
CRgbaPicture PrepareOutput(const CPicture& picture, const OutputOptions& options);

} // namespace kanapix
