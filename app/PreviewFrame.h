#pragma once

#include "render/canvas/Color.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace kanapix {

class CDibCanvas;

// The preview: a black frame inside a sunken edge. Inside it the frame
// shows a canvas with canvas pixel (x, y) at (1 + x, 1 + y) of the area
// within the edge, clipped to that area and never scaled; or a block of one
// colour of the canvas's size; or nothing. A picture with a transparent
// background is shown over a checkerboard, at the canvas's top left.
// Dragging from the frame with the left button asks for a drag.
class CPreviewFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = 2; // the sunken edge's width

    explicit CPreviewFrame(QWidget* parent = nullptr);

    // The frame paints from the canvas until told otherwise; the canvas must
    // live that long. With a transparent picture, that is painted over a
    // checkerboard instead of the canvas's top left.
    void ShowCanvas(const CDibCanvas* canvas, const QImage& transparentPicture = {});
    void ShowFill(Color color, int width, int height);
    void ShowNothing();

    // The area within the sunken edge, in the frame's coordinates.
    QRect InnerRect() const { return rect().adjusted(kEdge, kEdge, -kEdge, -kEdge); }

    // The side of a checkerboard square, in the frame's pixels.
    static constexpr int kCheckerSquare = 4;
    static constexpr QRgb kCheckerLight = 0xFFFFFFFF;
    static constexpr QRgb kCheckerDark = 0xFFCCCCCC;

signals:
    // The left button went down on the frame and moved far enough to drag.
    void DragStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PaintOverCheckerboard(QPainter& painter, const QRectF& area, const QTransform& toDevice);

    struct Fill {
        Color color;
        int width;
        int height;
    };
    const CDibCanvas* m_canvas { nullptr };
    QImage m_transparentPicture;
    std::optional<Fill> m_fill;
    std::optional<QPoint> m_pressedAt;
};

} // namespace kanapix
