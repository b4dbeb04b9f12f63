#pragma once

// WindowCentring: a window in the middle of its screen when it is first
// shown, its frame included once a window manager has framed it.

#include <QObject>

class QMargins;
class QShowEvent;
class QWidget;

namespace kanapix {

class CWindowCentring : public QObject {
    Q_OBJECT
public:
    explicit CWindowCentring(QWidget& window);

    // From the window's showEvent, before its base class sees the event.
    // A window the program or the user has placed stays where it is.
    void Showing(const QShowEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the window, within a frame of the given margins, in the middle
    // of its screen.
    void Centre(const QMargins& frame);

    QWidget& m_window;
    // The window manager's frame is known only once the window is mapped.
    bool m_centreWhenFramed { false };
};

} // namespace kanapix
