#pragma once

// AccessibleNames: what screen readers call the window's controls where the
// captions do not say it (Accessibility.h gives them their roles).

#include "render/canvas/Color.h"

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace kanapix {

// Gives each label of the template the control it names as its buddy, and
// names the controls no label or caption names.
void NameDialogControls(QWidget& dialog);

// A colour as a screen reader says it, after what it colours ("文字色").
QString SwatchName(const char* what, Color color);

// The preview's name, for the picture it holds (none: no picture yet), and
// its description, for the scale and the background it will be copied and
// saved with.
QString PreviewName(std::optional<QSize> picture);
QString PreviewDescription(int scale, bool transparent);
// The scale as the preview's tooltip and description say it: 「拡大: 2×」.
QString PreviewScale(int scale);

} // namespace kanapix
