#pragma once

namespace kanapix {

// kanapix stores nothing. Qt's own dialogs would otherwise read and write
// the settings file that all Qt programs of the user share (QtProject.conf:
// the colour dialog's 16 custom colours, the file dialog's history and last
// folder). Apply() points those settings at a place that cannot exist, so
// they are never read nor written, and starts the custom colours white;
// from then on they live only as long as the process.
class CSessionOnlySettings {
public:
    static void Apply();
};

} // namespace kanapix
