#pragma once

#include <QApplication>
#include <QTranslator>

namespace kanapix {

// The application: shows the main dialog modally and ends when it closes.
// The application name, which titles every message box, is the
// executable's name.
class CFontImageApp : public QApplication {
public:
    CFontImageApp(int& argc, char** argv);

    // Runs the main dialog to its end; the result is the process's exit code.
    int InitInstance();

private:
    QTranslator m_qtTranslations;
};

} // namespace kanapix
