#include "app/AccessibleNames.h"

#include "app/QtColor.h"
#include "dialog/MenuTemplate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kanapix {

namespace {

// The labels that name a control beside them, by caption, and the control
// each names.
struct LabelFor {
    const char* caption;
    const char* idName;
};
constexpr LabelFor kLabelsFor[] = {
    { "変換する文：", "IDC_SOURCE_TEXT" },
    { "プレビュー：", "IDC_PREVIEW" },
    { "非変換文字のフォント：", "IDC_FALLBACK_FONT" },
    { "文字色", "IDC_TEXT_COLOR" },
    { "背景色", "IDC_BACK_COLOR" },
};

} // namespace

void NameDialogControls(QWidget& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("IDC_STATIC"), Qt::FindDirectChildrenOnly)) {
        for (const LabelFor& labelFor : kLabelsFor) {
            if (label->text() == QString::fromUtf8(labelFor.caption))
                label->setBuddy(dialog.findChild<QWidget*>(QString::fromLatin1(labelFor.idName)));
        }
    }
    // The list it opens is read on its own too.
    dialog.findChild<QComboBox*>(QStringLiteral("IDC_FALLBACK_FONT"))->view()->setAccessibleName(QStringLiteral("非変換文字のフォント："));
    // Two buttons that both say "...": each is named for what it chooses.
    dialog.findChild<QPushButton*>(QStringLiteral("IDC_TEXT_COLOR"))->setAccessibleName(QStringLiteral("文字色を選ぶ…"));
    dialog.findChild<QPushButton*>(QStringLiteral("IDC_BACK_COLOR"))->setAccessibleName(QStringLiteral("背景色を選ぶ…"));
}

QString SwatchName(const char* what, Color color)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + ToQColor(color).name(QColor::HexRgb).toUpper();
}

QString PreviewName(std::optional<QSize> picture)
{
    return picture ? QStringLiteral("生成した画像: %1 × %2").arg(picture->width()).arg(picture->height())
                   : QStringLiteral("画像はまだありません");
}

QString PreviewScale(int scale)
{
    return QString::fromStdString(PreviewScaleCaption(scale));
}

QString PreviewDescription(int scale, bool transparent)
{
    return PreviewScale(scale)
        + (transparent ? QStringLiteral("、背景: 透明") : QStringLiteral("、背景: 不透明"));
}

} // namespace kanapix
