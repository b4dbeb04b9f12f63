#include "app/ModalDialogs.h"

#include "app/QtColor.h"
#include "app/SaveDialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kanapix {

void ShowMessage(QWidget* parent, const std::string& message)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), QString::fromStdString(message),
        QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<Color> ChooseColor(QWidget* parent, Color current)
{
    QColorDialog dialog(ToQColor(current), parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FromQColor(dialog.selectedColor());
}

QString ChooseSavePath(QWidget* parent, const QString& folder, bool png)
{
    // The desktop's own dialog where Qt's platform theme or the portal
    // offers one; Qt's own, made readable, elsewhere. The folder is given at
    // construction, so that the dialog never starts reading the folder Qt
    // itself remembers.
    QFileDialog dialog(parent, QString(), folder.isEmpty() ? QDir::currentPath() : folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(png ? QStringLiteral("png") : QStringLiteral("bmp"));
    dialog.setNameFilter(png ? QStringLiteral("PNG画像ファイル(*.png)") : QStringLiteral("BMP画像ファイル(*.bmp)"));
    MakeFileDialogReadable(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace kanapix
