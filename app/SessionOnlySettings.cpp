#include "app/SessionOnlySettings.h"

#include <QColor>
#include <QColorDialog>
#include <QSettings>

namespace kanapix {

namespace {

// Below a file that is not a folder: nothing can be read there, and no
// folder, file or lock file can be made there, not even by root.
constexpr auto kNowhere = "/dev/null/kanapix-stores-nothing";

} // namespace

void CSessionOnlySettings::Apply()
{
    for (QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        for (QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope })
            QSettings::setPath(format, scope, QString::fromLatin1(kNowhere));
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::white));
}

} // namespace kanapix
