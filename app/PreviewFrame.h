#pragma once

#include "render/Color.h"

#include <QWidget>

#include <optional>

namespace kanapix {

class CDibCanvas;

// The preview: a black frame inside a sunken edge. Inside it the frame
// shows a canvas with canvas pixel (x, y) at (1 + x, 1 + y) of the area
// within the edge, clipped to that area and never scaled; or a block of one
// colour of the canvas's size; or nothing.
class CPreviewFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = 2; // the sunken edge's width

    explicit CPreviewFrame(QWidget* parent = nullptr);

    // The frame paints from the canvas until told otherwise; the canvas must
    // live that long.
    void ShowCanvas(const CDibCanvas* canvas);
    void ShowFill(Color color, int width, int height);
    void ShowNothing();

    // The area within the sunken edge, in the frame's coordinates.
    QRect InnerRect() const { return rect().adjusted(kEdge, kEdge, -kEdge, -kEdge); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Fill {
        Color color;
        int width;
        int height;
    };
    const CDibCanvas* m_canvas { nullptr };
    std::optional<Fill> m_fill;
};

} // namespace kanapix
