#include "app/SaveDialog.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>

#include <algorithm>

namespace kanapix {

namespace {

enum Column { kName, kSize, kType, kDate };

// Qt's file model formats sizes and dates in the system's locale, which is
// English under C while every other text of the dialog is Japanese, and it
// calls a folder "Folder" in every language: the columns are said again
// here in the application's locale.
class CJapaneseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSize:
            if (!files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            break;
        case kType:
            if (files->isDir(source))
                return QStringLiteral("フォルダー");
            break;
        case kDate:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Widens the dialog when it is first shown, until the view is at least `wanted` wide.
class CGrowOnShow : public QObject {
public:
    CGrowOnShow(QWidget* dialog, QAbstractItemView* view, int wanted)
        : QObject(dialog)
        , m_view(view)
        , m_wanted(wanted)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = static_cast<QWidget*>(watched);
            dialog->removeEventFilter(this);
            if (const int missing = m_wanted - m_view->viewport()->width(); missing > 0)
                dialog->resize(dialog->width() + missing, dialog->height());
        }
        return false;
    }

private:
    QAbstractItemView* m_view;
    int m_wanted;
};

} // namespace

void MakeFileDialogReadable(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    dialog.setProxyModel(new CJapaneseFileColumns(&dialog));

    // The widest a cell of each column usually gets, in the dialog's font,
    // with room for the cell's margins and the header's sort arrow.
    const QFontMetrics metrics(view->font());
    const QLocale locale;
    const int room = metrics.horizontalAdvance(QStringLiteral("MMM"));
    QHeaderView* header = view->header();
    const auto fit = [&](int column, const QStringList& samples) {
        int width = metrics.horizontalAdvance(view->model()->headerData(column, Qt::Horizontal).toString());
        for (const QString& sample : samples)
            width = std::max(width, metrics.horizontalAdvance(sample));
        header->resizeSection(column, width + room);
        return width + room;
    };
    const QMimeDatabase mimeTypes;
    int taken = fit(kSize, { locale.formattedDataSize(qint64(999'990) * 1024 * 1024), locale.formattedDataSize(1023) });
    taken += fit(kType, { QStringLiteral("フォルダー"), mimeTypes.mimeTypeForName(QStringLiteral("image/png")).comment(),
                            mimeTypes.mimeTypeForName(QStringLiteral("image/bmp")).comment() });
    taken += fit(kDate, { locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat) });

    // The name takes what the others leave, at least room for twenty
    // full-width characters; once the dialog is laid out, it grows for that
    // where it must.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    const int wanted = taken + metrics.horizontalAdvance(QString(20, QChar(u'あ'))) + room;
    new CGrowOnShow(&dialog, view, wanted);
}

} // namespace kanapix
