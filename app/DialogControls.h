#pragma once

// DialogControls: the window's controls, made from its template
// (DialogTemplate.h) and placed in dialog units of the window's font.

class QWidget;

namespace kanapix {

// Makes every control of the template as a child of the dialog, named by its
// identifier (objectName, and the property "controlId"), and puts those that
// take the focus in the template's order for Tab.
void CreateDialogControls(QWidget& dialog);

} // namespace kanapix
