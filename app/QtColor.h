/*
 * Converts between Color and QColor by red, green and blue alone; an alpha in the QColor is
 * dropped.
 */
#pragma once

#include "render/canvas/Color.h"

#include <QColor>

namespace kanapix {

inline QColor ToQColor(Color color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

inline Color FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return MakeColor(static_cast<uint8_t>(rgb.red()), static_cast<uint8_t>(rgb.green()), static_cast<uint8_t>(rgb.blue()));
}

} // namespace kanapix
