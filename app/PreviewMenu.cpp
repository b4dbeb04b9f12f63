#include "app/PreviewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace kanapix {

namespace {

constexpr int kMenuScales[] = { 1, 2, 3, 4 };

} // namespace

CPreviewMenu::CPreviewMenu(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // Ctrl+C anywhere in the window but the edit box, which keeps it for its text.
    m_copy = new QAction(QStringLiteral("画像をコピー(&C)"), window);
    m_copy->setObjectName(QStringLiteral("IDM_COPY_PICTURE"));
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WindowShortcut);
    window->addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, &CPreviewMenu::CopyRequested);

    m_scales = new QActionGroup(window);
    for (const int scale : kMenuScales) {
        QAction* action = m_scales->addAction(ScaleCaption(scale) + QStringLiteral("(&%1)").arg(scale));
        action->setObjectName(QStringLiteral("IDM_SCALE_%1").arg(scale));
        action->setData(scale);
        action->setCheckable(true);
        action->setChecked(scale == 1);
    }
    connect(m_scales, &QActionGroup::triggered, this, &CPreviewMenu::ScaleChanged);

    m_transparent = new QAction(QStringLiteral("背景を透明にする(&T)"), window);
    m_transparent->setObjectName(QStringLiteral("IDM_TRANSPARENT"));
    m_transparent->setCheckable(true);
    connect(m_transparent, &QAction::toggled, this, &CPreviewMenu::TransparencyChanged);
}

int CPreviewMenu::Scale() const
{
    const QAction* checked = m_scales->checkedAction();
    return checked ? checked->data().toInt() : 1;
}

bool CPreviewMenu::Transparent() const
{
    return m_transparent->isChecked();
}

void CPreviewMenu::Exec(QWidget* preview, const QPoint& at)
{
    QMenu menu(m_window);
    menu.setObjectName(QStringLiteral("IDM_PREVIEW"));
    menu.addAction(m_copy);
    menu.addSeparator();
    QMenu* scales = menu.addMenu(QStringLiteral("拡大(&Z)"));
    scales->addActions(m_scales->actions());
    menu.addAction(m_transparent);
    menu.exec(preview->mapToGlobal(at));
}

QString CPreviewMenu::ScaleCaption(int scale)
{
    return QStringLiteral("%1×").arg(scale);
}

} // namespace kanapix
