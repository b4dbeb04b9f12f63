#include "render/picture/OutputPicture.h"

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
    CTransparentBackground(Color text, Color back, uint8_t textAlpha, uint8_t backAlpha)
        : m_text(RgbOf(text))
        , m_back(RgbOf(back))
        , m_textAlpha(textAlpha)
        , m_backAlpha(backAlpha)
    {
        for (int shift : { 16, 8, 0 }) {
            const int distance = static_cast<int>(m_text >> shift & 0xFF) - static_cast<int>(m_back >> shift & 0xFF);
            if (std::abs(distance) > std::abs(m_distance)) {
                m_distance = distance;
                m_shift = shift;
            }
        }
    }

    Argb operator()(Color pixel) const
    {
        const int share = ShareOf(RgbOf(pixel));
        // The text's share of the text colour over the rest of the background
        // colour, each with its alpha; over a transparent background that is
        // the text colour alone, with the share as its alpha.
        const int text = share * m_textAlpha;
        const int back = (255 - share) * m_backAlpha;
        const int alpha = (text + back + 127) / 255;
        if (alpha == 0)
            return MakeArgb(0, ColorFromRgb(m_back));
        uint32_t rgb = 0;
        for (int shift : { 16, 8, 0 }) {
            const int mixed = ((m_text >> shift & 0xFF) * text + (m_back >> shift & 0xFF) * back + (text + back) / 2) / (text + back);
            rgb |= static_cast<uint32_t>(mixed) << shift;
        }
        return MakeArgb(static_cast<uint8_t>(alpha), ColorFromRgb(rgb));
    }

private:
    // How much of the text colour an opaque pixel, 0xRRGGBB, shows, 0 to 255.
    int ShareOf(uint32_t pixel) const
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

    // 0xRRGGBB, for working on one channel at a time.
    uint32_t m_text;
    uint32_t m_back;
    int m_textAlpha;
    int m_backAlpha;
    int m_shift { 0 };
    int m_distance { 0 };
};

} // namespace

CRgbaPicture::CRgbaPicture(int width, int height, Argb fill)
    : CRgbaPicture(width, height, 1, 0, fill)
{
}

CRgbaPicture::CRgbaPicture(int width, int height, int scale, int margin, Argb background)
{
    if (width <= 0 || height <= 0 || scale <= 0 || margin < 0)
        return;
    m_width = width;
    m_height = height;
    m_scale = scale;
    m_margin = margin;
    m_background = background;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), background);
}

Argb CRgbaPicture::Pixel(int x, int y) const
{
    const int inX = x - m_margin;
    const int inY = y - m_margin;
    if (inX < 0 || inY < 0 || inX >= m_width * m_scale || inY >= m_height * m_scale)
        return m_background;
    return m_pixels[Index(inX / m_scale, inY / m_scale)];
}

void CRgbaPicture::ReadRow(int y, Argb* out) const
{
    const int inY = y - m_margin;
    if (inY < 0 || inY >= m_height * m_scale) {
        std::fill_n(out, Width(), m_background);
        return;
    }
    GrowRow(UnscaledRow(inY / m_scale), m_width, m_scale, m_margin, m_background, out);
}

bool CRgbaPicture::IsOpaque() const
{
    // A reduction without an early way out, which the compiler vectorises.
    uint32_t all = m_margin > 0 ? ArgbOf(m_background) : 0xFF000000;
    for (const Argb pixel : m_pixels)
        all &= ArgbOf(pixel);
    return all >> 24 == 0xFF;
}

CRgbaPicture PrepareOutput(const CPicture& picture, const OutputOptions& options)
{
    const int scale = options.scale;
    const int margin = options.margin;
    if (!picture.IsValid() || scale < kMinOutputScale || scale > kMaxOutputScale || margin < 0 || margin > kMaxOutputMargin)
        return {};
    const uint8_t backAlpha = options.transparent ? 0 : options.backAlpha;
    const bool translucent = options.textAlpha != 255 || backAlpha != 255;
    const CTransparentBackground transparent(options.textColor, options.backColor, options.textAlpha, backAlpha);
    const Argb background = translucent ? transparent(options.backColor) : MakeArgb(0xFF, options.backColor);
    CRgbaPicture out(picture.Width(), picture.Height(), scale, margin, background);

    for (int y = 0; y < picture.Height(); ++y) {
        const std::span<const Color> row = picture.Row(y);
        Argb* const to = out.UnscaledRow(y);
        if (translucent) {
            Color last = row[0];
            Argb lastOut = transparent(last);
            for (size_t x = 0; x < row.size(); ++x) {
                // Runs of one colour are the rule; the alpha is worked out once a run.
                if (row[x] != last) {
                    last = row[x];
                    lastOut = transparent(last);
                }
                to[x] = lastOut;
            }
        } else {
            for (size_t x = 0; x < row.size(); ++x)
                to[x] = MakeArgb(0xFF, row[x]);
        }
    }
    return out;
}

CRgbaPicture PrepareOutput(const GeneratedPicture& picture, const OutputChoices& choices)
{
    if (picture.IsEmpty())
        return {};
    const PictureStyle& style = picture.style;
    return PrepareOutput(picture.Picture(), { .scale = choices.scale, .margin = choices.margin, .transparent = choices.transparent,
        .textColor = style.textColor, .backColor = style.backColor, .textAlpha = style.textAlpha, .backAlpha = style.backAlpha });
}

} // namespace kanapix
