/*
 * Packs a picture as mime data for the clipboard or for a drag, and writes the file that a drag
 * points to. Both routes start from PictureMimeData; a drag adds the file's URL, so
 * CDragFiles::Write has to come first to supply the path. The data then passes into Qt's
 * ownership, by release(), at the clipboard or the drag.
 */
#include "app/PictureTransfer.h"

#include "app/CanvasImage.h"
#include "export/AtomicFile.h"
#include "export/PictureFileName.h"
#include "export/PngWriter.h"
#include "export/SavePicture.h"

#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cerrno>

namespace kanapix {

std::unique_ptr<QMimeData> PictureMimeData(const CRgbaPicture& picture)
{
    auto data = std::make_unique<QMimeData>();
    data->setImageData(PictureImage(picture));
    // Without the PNG (no memory for it), the image alone still pastes.
    if (const Saved<std::vector<uint8_t>> png = EncodePng(picture))
        data->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png->data()), static_cast<qsizetype>(png->size())));
    return data;
}

void CopyPicture(const CRgbaPicture& picture)
{
    QGuiApplication::clipboard()->setMimeData(PictureMimeData(picture).release());
}

std::unique_ptr<QMimeData> PictureDragData(const CRgbaPicture& picture, const QString& file)
{
    std::unique_ptr<QMimeData> data = PictureMimeData(picture);
    data->setUrls({ QUrl::fromLocalFile(file) });
    return data;
}

void DragPicture(QWidget& source, std::unique_ptr<QMimeData> data)
{
    // Not deleted here: Qt disposes of the drag itself when it is done with it.
    auto* drag = new QDrag(&source);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    drag->setPixmap(QPixmap::fromImage(image));
    // No more than 8 pixels in, nor beyond the picture: one of 5 by 20 gives (5, 8).
    drag->setHotSpot(QPoint(std::min(image.width(), 8), std::min(image.height(), 8)));
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction);
}

CDragFiles::CDragFiles() = default;
CDragFiles::~CDragFiles() = default;

Saved<QString> CDragFiles::Write(const CRgbaPicture& picture, const std::string& utf8Text)
{
    if (!m_folder) {
        // Lives to the end of this block, so it covers both making the folder and registering it
        // for removal.
        const CCleanupSignalsHeld held;
        m_folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kanapix-XXXXXX")));
        if (m_folder->isValid())
            m_removedOnSignals = std::make_unique<CFolderRemovedOnSignals>(QFile::encodeName(m_folder->path()).toStdString());
    }
    // A folder that a signal would leave behind is not used at all.
    if (!m_folder->isValid() || !m_removedOnSignals->IsRegistered()) {
        // The folder goes before its registration, as in the destructor. With m_folder null again,
        // the next call starts afresh.
        m_folder.reset();
        m_removedOnSignals.reset();
        return SaveError::FromErrno(EIO);
    }
    const QString name = QString::fromStdString(PictureFileName(utf8Text));
    // Registered before the file is written, so that no file is on the disk without its name being
    // known; when that fails, nothing is written.
    if (!m_removedOnSignals->Add(QFile::encodeName(name).toStdString()))
        return SaveError::FromErrno(ENOSPC);
    const QString path = QDir(m_folder->path()).filePath(name);
    if (const Saved<> saved = SavePicture(picture, QFile::encodeName(path).toStdString()); !saved)
        return Unexpected(saved.error());
    return path;
}

} // namespace kanapix
