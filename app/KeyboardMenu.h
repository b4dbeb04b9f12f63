#pragma once

// KeyboardMenu: Shift+F10 as a request for the focused control's menu, as
// the Menu key is; Qt's platforms turn only the Menu key into that request.

class QKeyEvent;
class QWidget;

namespace kanapix {

// When the key is Shift+F10, sends the request to the window's focused
// control (to the window where none has the focus) and returns true.
bool SendMenuRequest(QWidget& window, const QKeyEvent& key);

} // namespace kanapix
