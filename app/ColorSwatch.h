#pragma once

#include "render/canvas/Color.h"

#include <QWidget>

namespace kanapix {

// A colour shown as a box: a one-pixel white outline around the colour.
class CColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit CColorSwatch(QWidget* parent = nullptr);

    Color GetColor() const { return m_color; }
    // Repaints at once.
    void SetColor(Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color { kBlack };
};

} // namespace kanapix
