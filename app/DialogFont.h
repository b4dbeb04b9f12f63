#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kanapix {

// The main dialog's font: "MS UI Gothic" 9 pt where the system has that
// family, else the closest Japanese UI face it offers.
QFont MainDialogFont();

// The family MainDialogFont() uses, chosen from the installed families:
// "MS UI Gothic" itself, else the first installed of the proportional
// Japanese gothic faces that stand in for it on Linux, else what fontconfig
// matches for "MS UI Gothic" in Japanese.
QString MainDialogFontFamily(const QStringList& installedFamilies);

} // namespace kanapix
