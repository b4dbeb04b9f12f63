#pragma once

// ModalDialogs: the dialogs the window's commands open over it: a message,
// the colour chooser and the save dialog.

#include "render/canvas/Color.h"

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace kanapix {

// A warning, in plain text, under the application's name.
void ShowMessage(QWidget* parent, const std::string& message);
// Empty when the user cancels.
std::optional<Color> ChooseColor(QWidget* parent, Color current);
// The path to save a PNG (or a BMP) to, the dialog opening in the given
// folder (empty: the working directory). Empty when the user cancels.
QString ChooseSavePath(QWidget* parent, const QString& folder, bool png);

} // namespace kanapix
