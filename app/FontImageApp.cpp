#include "app/FontImageApp.h"

#include "app/AppIcon.h"
#include "app/FontImageDlg.h"
#include "app/SessionOnlySettings.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kanapix {

CFontImageApp::CFontImageApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    CSessionOnlySettings::Apply();
    setWindowIcon(AppIcon());
    setDesktopFileName(QStringLiteral("kanapix"));
    setApplicationVersion(QStringLiteral(KANAPIX_VERSION));
}

int CFontImageApp::InitInstance()
{
    // Qt's colour, file and message dialogs in the user's language.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslations);

    CFontImageDlg dialog;
    dialog.exec();
    return 0;
}

} // namespace kanapix
