/*
 * Creates the actions once and keeps the user's choices in their checked state, with no separate
 * copy. Exec gathers the same actions into a short-lived menu each time, so the choices outlast
 * it. Changes go out as signals, and receivers read the new values back through Scale and
 * Transparent.
 */
#include "app/PreviewMenu.h"

#include "dialog/MenuTemplate.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace kanapix {

namespace {

// A caption as a menu shows it, with its access key: 「画像をコピー(&C)」.
QString MenuCaption(const std::string& caption, char accessKey)
{
    // The caption stays outside arg(), so a percent sign in it is left alone.
    return QString::fromStdString(caption) + QStringLiteral("(&%1)").arg(QChar::fromLatin1(accessKey));
}

QAction* MenuAction(const MenuItemTemplate& item, QObject* parent)
{
    auto* action = new QAction(MenuCaption(item.caption, item.accessKey), parent);
    action->setObjectName(QString::fromLatin1(item.idName));
    return action;
}

} // namespace

CPreviewMenu::CPreviewMenu(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // Ctrl+C anywhere in the window but the edit box, which keeps it for its text.
    m_copy = MenuAction(kMenuCopyPicture, window);
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action is on some widget, and the menu exists only during
    // Exec.
    window->addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, &CPreviewMenu::CopyRequested);

    m_scales = new QActionGroup(window);
    for (const int scale : kMenuScales) {
        // The access key is the scale's own digit, 2 for scale 2, so a scale must lie between 1
        // and 9.
        QAction* action = m_scales->addAction(MenuCaption(ScaleCaption(scale), static_cast<char>('0' + scale)));
        action->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(kMenuScale.idName)).arg(scale));
        action->setData(scale);
        action->setCheckable(true);
        action->setChecked(scale == kMenuScales.front());
    }
    // The group is exclusive, so checking one scale unchecks the last. This signal comes also when
    // the checked scale is chosen again, unlike toggled below, which needs a change.
    connect(m_scales, &QActionGroup::triggered, this, &CPreviewMenu::ScaleChanged);

    m_transparent = MenuAction(kMenuTransparent, window);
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
    // The menu does not own the actions added to it, so its end leaves them intact.
    QMenu menu(m_window);
    menu.setObjectName(QStringLiteral("IDM_PREVIEW"));
    menu.addAction(m_copy);
    menu.addSeparator();
    QMenu* scales = menu.addMenu(MenuCaption(kMenuScale.caption, kMenuScale.accessKey));
    scales->addActions(m_scales->actions());
    menu.addAction(m_transparent);
    menu.exec(preview->mapToGlobal(at));
}

} // namespace kanapix
