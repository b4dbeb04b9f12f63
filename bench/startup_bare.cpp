// The yardstick for the window's start: a plain Qt dialog with the main
// dialog's controls (same kinds, captions and places, at fixed pixel
// positions), nothing of kanapix behind it, ending as soon as it has been
// painted for the first time, as kanapix_startup does.
#include "bench/FirstPaintExit.h"
#include "dialog/DialogTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using kanapix::ControlKind;
using kanapix::ControlTemplate;

// The dialog units the main dialog gets from its 9-point face at 96 dpi
// (431 x 306 pixels), fixed: the bare dialog looks up no font of its own.
constexpr int kBaseX = 7;
constexpr int kBaseY = 13;

int ToPixels(int du, int base, int per)
{
    return (du * base + per / 2) / per;
}

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent)
{
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
    case ControlKind::PushButton:
        return new QPushButton(caption, parent);
    case ControlKind::Label:
        return new QLabel(caption, parent);
    case ControlKind::EditBox:
        return new QPlainTextEdit(parent);
    case ControlKind::BlackFrame: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(2);
        return frame;
    }
    case ControlKind::WhiteFrame: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        return frame;
    }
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(kanapix::kMainDialogCaption));
    dialog.setFixedSize(ToPixels(kanapix::kMainDialogWidthDu, kBaseX, 4), ToPixels(kanapix::kMainDialogHeightDu, kBaseY, 8));
    for (const ControlTemplate& control : kanapix::kMainDialogControls) {
        QWidget* widget = CreateControl(control, &dialog);
        QRect rect(ToPixels(control.x, kBaseX, 4), ToPixels(control.y, kBaseY, 8), ToPixels(control.cx, kBaseX, 4),
            ToPixels(control.cy, kBaseY, 8));
        if (control.kind == ControlKind::ComboBox)
            rect.setHeight(widget->sizeHint().height());
        if (control.kind == ControlKind::Label)
            rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
        widget->setGeometry(rect);
    }

    FirstPaintExit exitOnPaint("kanapix_startup_bare", [&dialog](QObject* watched) { return watched == &dialog; });
    dialog.exec();
    std::fprintf(stderr, "kanapix_startup_bare: the dialog closed before it was painted\n");
    return 1;
}
