/*
 * Chooses the dialog's font family by trying candidates in order of preference against the
 * installed families, then sets size, weight and slant. The installed list and the name lookup are
 * parameters, so the choice itself doesn't query the system until it falls back to
 * BestJapaneseFamily.
 */
#include "app/DialogFont.h"

#include "dialog/DialogTemplate.h"
#include "render/fonts/FontList.h"

#include <QFontDatabase>

namespace kanapix {

QString MainDialogFontFamily(const QStringList& installedFamilies, const FamilyNamesLookup& namesOf)
{
    // The name Qt lists for the family, trying the given name first.
    const auto installedAs = [&](const std::string& family) -> QString {
        std::vector<std::string> names { family };
        for (std::string& name : namesOf(family))
            names.push_back(std::move(name));
        for (const std::string& name : names) {
            const QString wanted = QString::fromStdString(name);
            for (const QString& installed : installedFamilies) {
                // A match on the given name returns the candidate's own spelling; a match on
                // another of its names returns Qt's.
                if (installed.compare(wanted, Qt::CaseInsensitive) == 0)
                    return name == family ? wanted : installed;
            }
        }
        return {};
    };

    std::vector<std::string> candidates { kMainDialogFontFace };
    candidates.insert(candidates.end(), std::begin(kProportionalGothicStandIns), std::end(kProportionalGothicStandIns));
    for (const std::string& family : candidates) {
        if (QString found = installedAs(family); !found.isEmpty())
            return found;
    }
    // Reached only when no candidate is installed; if Qt doesn't list this family either, its name
    // is returned unchanged.
    const std::string closest = BestJapaneseFamily(kMainDialogFontFace);
    const QString found = installedAs(closest);
    return found.isEmpty() ? QString::fromStdString(closest) : found;
}

QFont MainDialogFont()
{
    QFont font(MainDialogFontFamily(QFontDatabase::families(), InstalledFamilyNames));
    font.setPointSize(kMainDialogFontPoints);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace kanapix
