#include "render/OutputPicture.h"

#include <algorithm>
#include <cstdlib>

namespace kanapix {

namespace {

// Turns opaque pixels into the text colour with an alpha. Every pixel of a
// generated picture lies between the background and the text colour (text is
// blended onto the background channel by channel), so one channel tells how
// far: the one where the two colours differ most loses least to rounding.
class CTransparentBackground {
public:
    CTransparentBackground(Color text, Color back)
        : m_text(RgbOf(text))
        , m_back(RgbOf(back))
    {
        for (int shift : { 16, 8, 0 }) {
            const int distance = static_cast<int>(m_text >> shift & 0xFF) - static_cast<int>(m_back >> shift & 0xFF);
            if (std::abs(distance) > std::abs(m_distance)) {
                m_distance = distance;
                m_shift = shift;
            }
        }
    }

    Argb operator()(Rgb pixel) const
    {
        const int alpha = AlphaOf(pixel);
        return alpha == 0 ? MakeArgb(0, m_back) : MakeArgb(static_cast<uint8_t>(alpha), m_text);
    }

private:
    int AlphaOf(Rgb pixel) const
    {
        // Text and background alike: nothing can be told apart from the background.
        if (m_distance == 0)
            return 0;
        int along = static_cast<int>(pixel >> m_shift & 0xFF) - static_cast<int>(m_back >> m_shift & 0xFF);
        int distance = m_distance;
        if (distance < 0) {
            along = -along;
            distance = -distance;
        }
        if (along <= 0)
            return 0;
        if (along >= distance)
            return 255;
        return (along * 255 * 2 + distance) / (2 * distance);
    }

    Rgb m_text;
    Rgb m_back;
    int m_shift { 0 };
    int m_distance { 0 };
};

} // namespace

CRgbaPicture::CRgbaPicture(int width, int height, Argb fill)
{
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

bool CRgbaPicture::IsOpaque() const
{
    // A reduction without an early way out, which the compiler vectorises.
    Argb all = 0xFF000000;
    for (const Argb pixel : m_pixels)
        all &= pixel;
    return AlphaOfArgb(all) == 0xFF;
}

CRgbaPicture PrepareOutput(const CPicture& picture, const OutputOptions& options)
{
    const int scale = options.scale;
    const int margin = options.margin;
    if (!picture.IsValid() || scale < kMinOutputScale || scale > kMaxOutputScale || margin < 0 || margin > kMaxOutputMargin)
        return {};
    const CTransparentBackground transparent(options.textColor, options.backColor);
    const Argb background = options.transparent ? transparent(RgbOf(options.backColor)) : MakeArgb(0xFF, RgbOf(options.backColor));
    CRgbaPicture out(picture.Width() * scale + 2 * margin, picture.Height() * scale + 2 * margin, background);

    for (int y = 0; y < picture.Height(); ++y) {
        Argb* const first = out.Row(margin + y * scale) + margin;
        // Read in place at the row's end, where no wider pixel has been written yet.
        Rgb* const row = first + picture.Width() * (scale - 1);
        picture.ReadRow(y, row);
        if (options.transparent) {
            Rgb last = ~Rgb { 0 };
            Argb lastOut = 0;
            for (int x = 0; x < picture.Width(); ++x) {
                // Runs of one colour are the rule; the alpha is worked out once a run.
                if (row[x] != last) {
                    last = row[x];
                    lastOut = transparent(last);
                }
                row[x] = lastOut;
            }
        } else {
            for (int x = 0; x < picture.Width(); ++x)
                row[x] |= 0xFF000000;
        }
        if (scale > 1) {
            // Left to right: pixel x is read before block x - 1 reaches it.
            Argb* to = first;
            for (int x = 0; x < picture.Width(); ++x)
                to = std::fill_n(to, scale, row[x]);
            for (int copy = 1; copy < scale; ++copy)
                std::copy_n(first, picture.Width() * scale, out.Row(margin + y * scale + copy) + margin);
        }
    }
    return out;
}

} // namespace kanapix
