/*
 * Turns Shift+F10 into a context-menu event marked as coming from the keyboard, sent at once to
 * the focused widget as its own.
 */
#include "app/KeyboardMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace kanapix {

bool SendMenuRequest(QWidget& window, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_F10 || key.modifiers() != Qt::ShiftModifier)
        return false;
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    // In an edit box this is the text cursor, wherever the mouse is.
    const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), key.modifiers());
    QApplication::sendEvent(target, &request);
    return true;
}

} // namespace kanapix
