#pragma once

#include <QIcon>

namespace kanapix {

// The application icon, in all the sizes it is drawn in.
QIcon AppIcon();

} // namespace kanapix
