#include "app/DialogUnits.h"

#include <QFontMetrics>

#include <cstdint>
#include <cstdlib>

namespace kanapix {

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // As Windows measures a dialog font: the average width over the 52 Latin
    // letters, rounded half up; the height is ascent plus descent.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return { ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy) };
}

int CDialogUnits::MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace kanapix
