#pragma once

// OutputPicture: a picture as it leaves the program, grown and framed and
// perhaps with a transparent background.
//
//     GeneratedPicture picture = GeneratePicture(input);
//     CRgbaPicture out = PrepareOutput(picture, { .scale = 4, .transparent = true });
//
// The writers, the clipboard and drag and drop all take the prepared picture;
// with the default options it has the generated picture's pixels, opaque.

#include "render/canvas/Color.h"
#include "render/picture/GeneratedPicture.h"
#include "render/canvas/Picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kanapix {

// One row as shown, from its width pixels before scaling: margin pixels of
// background, each pixel scale times, margin pixels of background.
template <typename Pixel>
void GrowRow(const Pixel* row, int width, int scale, int margin, Pixel background, Pixel* out)
{
    out = std::fill_n(out, margin, background);
    if (scale == 1) {
        out = std::copy_n(row, width, out);
    } else {
        // A loop of its own: fill_n of a few bytes would call memset for each pixel.
        for (int x = 0; x < width; ++x)
            for (int copy = 0; copy < scale; ++copy)
                *out++ = row[x];
    }
    std::fill_n(out, margin, background);
}

// A picture that owns its pixels, each with an alpha. It keeps them at the
// size they were generated at, with the scale and the margin's colour:
// grown, a picture of 398 x 72 at 8 x with the widest margin would be
// 2.3 million words that every reader walks once, a row at a time.
class CRgbaPicture {
public:
    CRgbaPicture() = default;
    // Every pixel `fill`; invalid unless both sides are positive.
    CRgbaPicture(int width, int height, Argb fill);
    // width x height pixels, each shown as a scale x scale block and framed by
    // margin pixels of `background` on every side; every pixel `background`
    // until set. Invalid unless both sides and the scale are positive and the
    // margin is not negative.
    CRgbaPicture(int width, int height, int scale, int margin, Argb background);

    bool IsValid() const { return m_width > 0; }
    // The picture as it is shown: scaled, with the margin.
    int Width() const { return m_width * m_scale + 2 * m_margin; }
    int Height() const { return m_height * m_scale + 2 * m_margin; }
    Argb Pixel(int x, int y) const;
    // Row y as shown, Width() pixels, into out.
    void ReadRow(int y, Argb* out) const;
    // True when no pixel lets anything show through.
    bool IsOpaque() const;

    // The pixels before scaling and framing, for readers that can make use of the blocks.
    int Scale() const { return m_scale; }
    int Margin() const { return m_margin; }
    Argb Background() const { return m_background; }
    int UnscaledWidth() const { return m_width; }
    int UnscaledHeight() const { return m_height; }
    // Row y before scaling, UnscaledWidth() pixels.
    const Argb* UnscaledRow(int y) const { return m_pixels.data() + Index(0, y); }
    Argb* UnscaledRow(int y) { return m_pixels.data() + Index(0, y); }
    // Pixel (x, y) before scaling: for a picture made width x height, the pixel as shown.
    void SetPixel(int x, int y, Argb pixel) { m_pixels[Index(x, y)] = pixel; }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x); }

    int m_width { 0 };
    int m_height { 0 };
    int m_scale { 1 };
    int m_margin { 0 };
    Argb m_background { 0 };
    std::vector<Argb> m_pixels;
};

constexpr int kMinOutputScale = 1;
constexpr int kMaxOutputScale = 8;
constexpr int kMaxOutputMargin = 64;

struct OutputOptions {
    int scale { 1 }; // every pixel becomes a scale x scale block
    int margin { 0 }; // output pixels of background on every side
    bool transparent { false }; // the background fully transparent, whatever backAlpha says
    // The colours the picture was generated with: the margin's colour, and
    // what a transparent background and the text's edges are worked out from.
    Color textColor { kBlack };
    Color backColor { kWhite };
    // Their opacity, 255 opaque.
    uint8_t textAlpha { 255 };
    uint8_t backAlpha { 255 };
};

// The picture scaled (nearest neighbour), with its margin. With a transparent
// background the background colour becomes fully transparent and every
// other pixel the text colour, with the share of text it shows as its alpha:
// laid over the background colour it gives the opaque picture again, within
// one step per channel. With translucent colours each pixel is the text
// colour laid over the background colour by that share, both with their
// alphas (a transparent background is the case of a background alpha of 0
// and an opaque text). Invalid for an invalid picture or options out of range.
CRgbaPicture PrepareOutput(const CPicture& picture, const OutputOptions& options);

// How a generated picture is to leave the program; its colours and their
// alphas come with it.
struct OutputChoices {
    int scale { 1 };
    int margin { 0 };
    bool transparent { false };
};

// PrepareOutput with the colours the picture was drawn with; invalid when
// there is no picture.
CRgbaPicture PrepareOutput(const GeneratedPicture& picture, const OutputChoices& choices);

} // namespace kanapix
