#include "app/DialogControls.h"

#include "app/ColorSwatch.h"
#include "app/DialogUnits.h"
#include "app/PreviewFrame.h"
#include "app/SourceTextEdit.h"
#include "dialog/DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace kanapix {

namespace {

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent)
{
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, parent);
        // No default button: Enter presses the focused button only (the window's keyPressEvent).
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::EditBox:
        return new CSourceTextEdit(parent);
    case ControlKind::BlackFrame:
        return new CPreviewFrame(parent);
    case ControlKind::WhiteFrame:
        return new CColorSwatch(parent);
    case ControlKind::GroupBox:
        return new QGroupBox(caption, parent);
    case ControlKind::RadioButton:
        return new QRadioButton(caption, parent);
    case ControlKind::ComboBox:
        return new QComboBox(parent);
    case ControlKind::CheckBox:
        return new QCheckBox(caption, parent);
    }
    return nullptr;
}

} // namespace

void CreateDialogControls(QWidget& dialog)
{
    const CDialogUnits units(dialog.font());
    // Every control that can take the focus joins the focus chain in
    // template order, tab stop or not, so that Tab goes on in that order
    // from a radio button too.
    QWidget* previousInChain = nullptr;
    for (const ControlTemplate& control : kMainDialogControls) {
        QWidget* widget = CreateControl(control, &dialog);
        widget->setObjectName(QString::fromLatin1(control.idName));
        widget->setProperty("controlId", control.id);
        QRect rect = units.ToPixels(control.x, control.y, control.cx, control.cy);
        if (control.kind == ControlKind::ComboBox)
            rect.setHeight(widget->sizeHint().height());
        // The stand-in faces set kana wider than the font the template was
        // drawn with; a label grows to the right rather than lose its end.
        if (control.kind == ControlKind::Label)
            rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
        widget->setGeometry(rect);
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (!control.tabStop) {
            // Reached by a click or, for the radio buttons, the arrow keys; never by Tab.
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (previousInChain)
            QWidget::setTabOrder(previousInChain, widget);
        previousInChain = widget;
    }
}

} // namespace kanapix
