/*
 * Paints a box from one stored colour: SetColor replaces it and repaints, and paintEvent fills
 * white, then the colour one pixel further in.
 */
#include "app/ColorSwatch.h"

#include "app/QtColor.h"

#include <QPainter>

namespace kanapix {

CColorSwatch::CColorSwatch(QWidget* parent)
    : QWidget(parent)
{
}

void CColorSwatch::SetColor(Color color)
{
    m_color = color;
    repaint();
}

void CColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(m_color));
}

} // namespace kanapix
