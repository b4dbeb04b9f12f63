/*
 * Builds one icon from square PNG resources, 16 to 256 pixels wide.
 */
#include "app/AppIcon.h"

namespace kanapix {

QIcon AppIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/kanapix-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace kanapix
