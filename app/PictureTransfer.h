#pragma once

// PictureTransfer: the picture leaving the window other than by saving, to
// the clipboard and by dragging.

#include "export/SaveError.h"
#include "render/picture/OutputPicture.h"

#include <QString>

#include <memory>
#include <string>

class QMimeData;
class QTemporaryDir;
class QWidget;

namespace kanapix {

class CFolderRemovedOnSignals;

// The picture as an image and as PNG data, which chat programs and image
// editors prefer: it keeps the alpha as it is and the size exact.
std::unique_ptr<QMimeData> PictureMimeData(const CRgbaPicture& picture);

void CopyPicture(const CRgbaPicture& picture);

// What a drag carries: the picture as PictureMimeData gives it, and the
// file that holds it (CDragFiles).
std::unique_ptr<QMimeData> PictureDragData(const CRgbaPicture& picture, const QString& file);
// Returns once the data is dropped or the drag given up.
void DragPicture(QWidget& source, std::unique_ptr<QMimeData> data);

// The files that drags carry: a folder of the program's own, made at the
// first drag and kept until the window goes, since a file manager or a
// chat may read the file well after the drop; or until a signal ends the
// process (CFolderRemovedOnSignals).
class CDragFiles {
public:
    CDragFiles();
    ~CDragFiles();

    // The picture as a PNG file named after its text (UTF-8), and its path.
    Saved<QString> Write(const CRgbaPicture& picture, const std::string& utf8Text);

private:
    // Before the folder, so that it is forgotten only once the folder is gone.
    std::unique_ptr<CFolderRemovedOnSignals> m_removedOnSignals;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace kanapix
