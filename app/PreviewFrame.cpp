#include "app/PreviewFrame.h"

#include "app/CanvasImage.h"
#include "app/QtColor.h"
#include "render/DibCanvas.h"

#include <QPainter>
#include <qdrawutil.h>

namespace kanapix {

CPreviewFrame::CPreviewFrame(QWidget* parent)
    : QWidget(parent)
{
}

void CPreviewFrame::ShowCanvas(const CDibCanvas* canvas)
{
    m_canvas = canvas;
    m_fill.reset();
    update();
}

void CPreviewFrame::ShowFill(Color color, int width, int height)
{
    m_canvas = nullptr;
    m_fill = Fill { color, width, height };
    update();
}

void CPreviewFrame::ShowNothing()
{
    m_canvas = nullptr;
    m_fill.reset();
    update();
}

void CPreviewFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);

    const QRect inner = InnerRect();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inner.adjusted(0, 0, -1, -1));

    painter.setClipRect(inner);
    // Whole logical pixels only; at a device pixel ratio above 1 each canvas
    // pixel becomes a block of equal device pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPoint origin = inner.topLeft() + QPoint(1, 1);
    if (m_canvas && !m_canvas->IsNull())
        painter.drawImage(origin, CanvasImage(*m_canvas));
    else if (m_fill)
        painter.fillRect(QRect(origin, QSize(m_fill->width, m_fill->height)), ToQColor(m_fill->color));
}

} // namespace kanapix
