// The window's start, measured whole-process: starts exactly as the
// `kanapix` executable does and ends as soon as the main dialog has been
// painted for the first time. bench/compare times it with hyperfine against
// kanapix_startup_bare, a plain Qt dialog with the same controls.
#include "app/FontImageApp.h"
#include "app/FontImageDlg.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The dialog paints itself first and its controls within the same pass;
// a zero timer fires once that pass, the flush to the screen included, is over.
class FirstPaintExit : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<kanapix::CFontImageDlg*>(watched) && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen { false };
};

} // namespace

int main(int argc, char** argv)
{
    kanapix::CFontImageApp app(argc, argv);
    FirstPaintExit exitOnPaint;
    app.installEventFilter(&exitOnPaint);
    QTimer::singleShot(10000, [] {
        std::fprintf(stderr, "kanapix_startup: the dialog was not painted within 10 s\n");
        _exit(1);
    });
    app.InitInstance();
    std::fprintf(stderr, "kanapix_startup: the dialog closed before it was painted\n");
    return 1;
}
