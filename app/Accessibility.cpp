/*
 * Gives Qt's accessibility layer its interfaces for some widgets. Once InstallAccessibleInterfaces
 * has registered Factory, Qt calls it with an object and a class name, and Factory either makes an
 * interface or returns null. The combo box interface keeps no state of its own: it reads the
 * widget on every call, so it can't go stale.
 */
#include "app/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace kanapix {

namespace {

class CComboBoxAccessible : public QAccessibleWidget {
public:
    explicit CComboBoxAccessible(QComboBox* comboBox)
        : QAccessibleWidget(comboBox, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return ComboBox()->currentText();
        // Its accessible name, else the label whose buddy it is.
        return QAccessibleWidget::text(t);
    }

    // The list it opens, as Qt's own interface has it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(ComboBox()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Must mirror child(): the popup's view is index 0, and -1 means not a child.
        return child && child->object() == ComboBox()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return { showMenuAction(), pressAction() }; }
    void doAction(const QString& actionName) override
    {
        // Both actions do the same: they open a closed list and close an open one.
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (ComboBox()->view()->isVisible())
            ComboBox()->hidePopup();
        else
            ComboBox()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* ComboBox() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Qt's meta-object names include the namespace, so a renamed class must be renamed here too,
    // or it silently loses its Graphic role.
    if (className == QLatin1String("kanapix::CPreviewFrame") || className == QLatin1String("kanapix::CColorSwatch"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    // An editable one keeps Qt's interface, which names it after its text field.
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox*>(object)->isEditable())
        return new CComboBoxAccessible(static_cast<QComboBox*>(object));
    // Null lets Qt go on to the base class's name and its own interfaces.
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    QAccessible::installFactory(Factory);
}

} // namespace kanapix
