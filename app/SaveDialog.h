#pragma once

class QFileDialog;

namespace kanapix {

// Makes Qt's own file dialog readable in Japanese: sizes and dates in the
// application's (Japanese) format whatever the system locale, folders
// called so in Japanese, and columns wide enough for what they hold, with
// the name taking the rest. A desktop's own dialog is left alone.
void MakeFileDialogReadable(QFileDialog& dialog);

} // namespace kanapix
