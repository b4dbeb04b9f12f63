#include "app/FontImageApp.h"

#include "app/AppIcon.h"
#include "app/DialogFont.h"
#include "app/FontImageDlg.h"
#include "app/SessionOnlySettings.h"

#include <QLibraryInfo>
#include <QLocale>

namespace kanapix {

CFontImageApp::CFontImageApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    CSessionOnlySettings::Apply();
    setWindowIcon(AppIcon());
    setDesktopFileName(QStringLiteral("org.kanapix.kanapix"));
    setApplicationVersion(QStringLiteral(KANAPIX_VERSION));

    // Every text of kanapix is Japanese, so Qt's colour, file and message
    // dialogs and the edit box's menu speak Japanese too, and format as
    // Japanese, whatever the locale says.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    if (m_qtTranslations.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslations);
    // Message boxes, the colour and file dialogs, menus and tooltips in the
    // window's own font, as the window's dialogs are on the desktops it
    // comes from, not in the system's (a fixed-pitch face under ja_JP).
    setFont(MainDialogFont());
}

int CFontImageApp::InitInstance()
{
    CFontImageDlg dialog;
    dialog.exec();
    return 0;
}

} // namespace kanapix
