#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace kanapix {

// The main dialog's font: "MS UI Gothic" 9 pt where the system has that
// family, else the closest Japanese UI face it offers.
QFont MainDialogFont();

// Every name of the installed family that has the given name among its names.
using FamilyNamesLookup = std::function<std::vector<std::string>(const std::string&)>;

// The family MainDialogFont() uses, chosen from the installed families as
// Qt names them: "MS UI Gothic" itself, else the first installed of the
// proportional Japanese gothic faces that stand in for it on Linux, else
// what fontconfig matches for "MS UI Gothic" in Japanese. A family counts
// under any of its names, since Qt and fontconfig name it in the user's
// language ("IPA Pゴシック" in Japanese, "IPAPGothic" elsewhere); the result
// is the name Qt knows it by.
QString MainDialogFontFamily(const QStringList& installedFamilies, const FamilyNamesLookup& namesOf);

} // namespace kanapix
