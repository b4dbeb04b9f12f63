#pragma once

#include "support/ModalDriver.h"

#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace kanapix {
class CDibCanvas;
class CPreviewFrame;
}

namespace kanapix::test {

// A control of the dialog, found by its identifier's name (IDC_SAVE, ...).
template <typename T>
T* Control(QWidget& dialog, const char* idName)
{
    return dialog.findChild<T*>(QString::fromLatin1(idName));
}

// The fonts of tests/data/fonts are all installed.
bool TestFontsInstalled();

// The files below a folder, each with its size and modification time, to
// show that nothing was written there.
QStringList FolderSnapshot(const QString& folder);

// UTF-8 text with "\n" breaks as the Shift-JIS bytes with CR LF breaks.
std::string Sjis(const QString& text);

// One key press and release per character, carrying the character as its
// text, as a keyboard layout delivers it.
void TypeText(QWidget* widget, const QString& text);
// What an input method sends: a composition being edited, or a commit.
void SendInputMethod(QWidget* widget, const QString& commit, const QString& preedit = {});

// What a message box showed.
struct MessageSeen {
    QString text;
    QString title;
    QMessageBox::Icon icon { QMessageBox::NoIcon };
    QMessageBox::StandardButtons buttons;
    QWidget* parent { nullptr };
    Qt::WindowModality modality { Qt::NonModal };
    QImage preview; // the preview as it was while the box was up, when asked for
};

// Records the message box and presses its OK button; grabs `preview` first
// when given one.
CModalDriver::Handler AnswerMessage(QList<MessageSeen>* seen, const CPreviewFrame* preview = nullptr);
// Types the full path into the file dialog's name field and saves.
CModalDriver::Handler AnswerSaveDialogWith(const QString& path);
// Presses the button of a message box (for example Yes or No).
CModalDriver::Handler PressMessageButton(QMessageBox::StandardButton button, QList<MessageSeen>* seen = nullptr);

// The preview drawn at the given device pixel ratio.
QImage RenderPreview(const CPreviewFrame& preview, qreal devicePixelRatio = 1.0);

// Empty when the image of the preview shows the canvas: canvas pixel (x, y)
// at (1 + x, 1 + y) of the area within the edge, clipped; with the frame's
// top and left lines black. Otherwise the first difference.
QString PreviewShowsCanvas(const CPreviewFrame& preview, const QImage& image, const CDibCanvas& canvas);
// The same for a block of one colour, 400 x 72.
QString PreviewShowsFill(const CPreviewFrame& preview, const QImage& image, QRgb color);
// The same for an empty frame: inside the black outline only the window's
// background.
QString PreviewShowsNothing(const CPreviewFrame& preview, const QImage& image);

} // namespace kanapix::test
