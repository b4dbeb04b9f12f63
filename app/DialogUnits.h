#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace kanapix {

// Converts dialog units to pixels as Windows dialog templates measure them:
// the base units come from the dialog font, a horizontal unit is a quarter
// of its average character width and a vertical unit an eighth of its height.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    CDialogUnits(int baseX, int baseY)
        : m_baseX(baseX)
        , m_baseY(baseY)
    {
    }

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

    int ToPixelsX(int du) const { return MulDiv(du, m_baseX, 4); }
    int ToPixelsY(int du) const { return MulDiv(du, m_baseY, 8); }
    QRect ToPixels(int x, int y, int cx, int cy) const;
    QSize ToPixels(int cx, int cy) const { return { ToPixelsX(cx), ToPixelsY(cy) }; }

    // a * b / c rounded half away from zero, as the platform's MulDiv.
    static int MulDiv(int a, int b, int c);

private:
    int m_baseX { 4 };
    int m_baseY { 8 };
};

} // namespace kanapix
