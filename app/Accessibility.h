#pragma once

namespace kanapix {

// Gives screen readers what Qt's own accessibility leaves out: the preview
// and the colour swatches are read as images rather than empty fillers, and
// a drop-down list is named after its label, its current item being its
// value (on Linux Qt names it after the current item, so that a list reads
// as "IPA Pゴシック" instead of as what it chooses). Installed once, after the
// application object exists.
void InstallAccessibleInterfaces();

} // namespace kanapix
