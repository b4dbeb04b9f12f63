// The window's start, measured whole-process: starts exactly as the
// `kanapix` executable does and ends as soon as the main dialog has been
// painted for the first time. bench/compare times it with hyperfine against
// kanapix_startup_bare, a plain Qt dialog with the same controls.
#include "app/FontImageApp.h"
#include "app/FontImageDlg.h"
#include "bench/FirstPaintExit.h"

#include <cstdio>

int main(int argc, char** argv)
{
    kanapix::CFontImageApp app(argc, argv);
    FirstPaintExit exitOnPaint("kanapix_startup",
        [](QObject* watched) { return qobject_cast<kanapix::CFontImageDlg*>(watched) != nullptr; });
    app.InitInstance();
    std::fprintf(stderr, "kanapix_startup: the dialog closed before it was painted\n");
    return 1;
}
