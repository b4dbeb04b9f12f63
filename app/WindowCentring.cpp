/*
 * Centres a window in two passes: by its bare size before it appears, then at its first expose,
 * when the frame margins can be read. Showing() does the first and arms the event filter for the
 * second, which runs once.
 */
#include "app/WindowCentring.h"

#include <QMargins>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>

namespace kanapix {

CWindowCentring::CWindowCentring(QWidget& window)
    : m_window(window)
{
}

void CWindowCentring::Showing(const QShowEvent& event)
{
    // Centre() sets WA_Moved through setGeometry(), so a later show leaves the window where it is.
    if (event.spontaneous() || m_window.testAttribute(Qt::WA_Moved))
        return;
    Centre({});
    m_centreWhenFramed = true;
    m_window.windowHandle()->installEventFilter(this);
}

bool CWindowCentring::eventFilter(QObject* watched, QEvent* event)
{
    QWindow* window = m_window.windowHandle();
    if (m_centreWhenFramed && watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        // A window manager has framed the window by now: centre the frame.
        m_centreWhenFramed = false;
        window->removeEventFilter(this);
        const QMargins frame = window->frameMargins();
        if (!frame.isNull())
            Centre(frame);
    }
    return QObject::eventFilter(watched, event);
}

void CWindowCentring::Centre(const QMargins& frame)
{
    const QRect available = m_window.screen()->availableGeometry();
    const QSize outer = m_window.size().grownBy(frame);
    const QPoint frameTopLeft(available.x() + (available.width() - outer.width()) / 2,
        available.y() + (available.height() - outer.height()) / 2);
    // setGeometry() places the area inside the frame: with 1000 pixels available, a width of 400
    // and side margins of 5, the frame starts at 295 and the window at 300.
    m_window.setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), m_window.size()));
}

} // namespace kanapix
