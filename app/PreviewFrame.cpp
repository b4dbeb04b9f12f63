#include "app/PreviewFrame.h"

#include "app/CanvasImage.h"
#include "app/QtColor.h"
#include "render/canvas/DibCanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kanapix {

CPreviewFrame::CPreviewFrame(QWidget* parent)
    : QWidget(parent)
{
}

void CPreviewFrame::ShowCanvas(const CDibCanvas* canvas, const QImage& transparentPicture)
{
    m_canvas = canvas;
    m_transparentPicture = transparentPicture;
    m_fill.reset();
    update();
}

void CPreviewFrame::ShowFill(Color color, int width, int height)
{
    m_canvas = nullptr;
    m_transparentPicture = {};
    m_fill = Fill { color, width, height };
    update();
}

void CPreviewFrame::ShowNothing()
{
    m_canvas = nullptr;
    m_transparentPicture = {};
    m_fill.reset();
    update();
}

namespace {

// A ring of the given thickness just inside `outer`, one colour along the top
// and left, another along the bottom and right, which also take the corners
// between them.
void FillRing(QPainter& painter, const QRect& outer, int lineX, int lineY, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width() - lineX, lineY), topLeft);
    painter.fillRect(QRect(outer.left(), outer.top(), lineX, outer.height() - lineY), topLeft);
    painter.fillRect(QRect(outer.left(), outer.bottom() + 1 - lineY, outer.width(), lineY), bottomRight);
    painter.fillRect(QRect(outer.right() + 1 - lineX, outer.top(), lineX, outer.height()), bottomRight);
}

} // namespace

void CPreviewFrame::PaintOverCheckerboard(QPainter& painter, const QRectF& area, const QTransform& toDevice)
{
    // Squares in the frame's pixels, each whole in device pixels, counted
    // from the picture's top left.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    const QRect cells = area.toAlignedRect();
    const int sideX = std::max(1, qRound(kCheckerSquare * toDevice.m11()));
    const int sideY = std::max(1, qRound(kCheckerSquare * toDevice.m22()));
    const QPoint origin = area.topLeft().toPoint();
    for (int y = origin.y(), row = 0; y < cells.bottom() + 1; y += sideY, ++row)
        for (int x = origin.x(), column = 0; x < cells.right() + 1; x += sideX, ++column)
            painter.fillRect(QRect(x, y, sideX, sideY), (row + column) % 2 ? kCheckerDark : kCheckerLight);
    painter.drawImage(area, m_transparentPicture);
    painter.restore();
}

void CPreviewFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void CPreviewFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressedAt.reset();
        emit DragStarted();
    }
    QWidget::mouseMoveEvent(event);
}

void CPreviewFrame::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void CPreviewFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Painted in whole device pixels: in logical pixels, at a ratio of 1.5
    // or a fractional offset, the lines blend into grey and come out of
    // unequal widths, and the frame misses the picture by a hairline.
    const QTransform toDevice = painter.deviceTransform();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    const auto deviceX = [&](qreal x) { return qRound(toDevice.map(QPointF(x, 0)).x()); };
    const auto deviceY = [&](qreal y) { return qRound(toDevice.map(QPointF(0, y)).y()); };
    // Every line as wide as a logical pixel covers whole device pixels.
    const int lineX = std::max(1, int(toDevice.m11() + 1e-6));
    const int lineY = std::max(1, int(toDevice.m22() + 1e-6));

    // The picture's area and the black frame are placed from the same
    // rounded boundaries, so that they meet; the edge is drawn outwards.
    const int originX = kEdge + 1;
    const int originY = kEdge + 1;
    const QRect within(QPoint(deviceX(originX), deviceY(originY)), QPoint(deviceX(width() - originX) - 1, deviceY(height() - originY) - 1));
    const QRect black = within.adjusted(-lineX, -lineY, lineX, lineY);
    const QRect edge = black.adjusted(-2 * lineX, -2 * lineY, 2 * lineX, 2 * lineY);
    const QPalette& colours = palette();
    FillRing(painter, edge, lineX, lineY, colours.dark().color(), colours.light().color());
    FillRing(painter, edge.adjusted(lineX, lineY, -lineX, -lineY), lineX, lineY, colours.shadow().color(), colours.midlight().color());
    FillRing(painter, black, lineX, lineY, Qt::black, Qt::black);

    // Clipped to the area within the edge. The picture's own rectangle is
    // not rounded: the painter rounds its edges as above, and samples each
    // device pixel from the canvas pixel its centre falls in.
    painter.setClipRect(black, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto picture = [&](int width, int height) { return toDevice.mapRect(QRectF(originX, originY, width, height)); };
    if (m_canvas && !m_canvas->IsNull()) {
        const QImage image = CanvasImage(*m_canvas);
        painter.drawImage(picture(image.width(), image.height()), image);
        if (!m_transparentPicture.isNull())
            PaintOverCheckerboard(painter, picture(m_transparentPicture.width(), m_transparentPicture.height()), toDevice);
    } else if (m_fill) {
        painter.fillRect(picture(m_fill->width, m_fill->height), ToQColor(m_fill->color));
    }
}

} // namespace kanapix
