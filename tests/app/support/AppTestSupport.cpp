/*
 * Drives the dialog's widgets for the window tests and checks what they draw. Text reaches a
 * widget as synthetic key or input-method events. Message boxes and file dialogs are answered by
 * handlers that a CModalDriver runs later, so the list and the preview handed to a handler must
 * outlive it. For the drawing, RenderPreview makes an image, and the PreviewShows functions give
 * CompareInner the colour they expect at each point. An empty string means a match.
 */
#include "support/AppTestSupport.h"
#include "tests/support/Colors.h"

#include "app/PreviewFrame.h"
#include "render/canvas/DibCanvas.h"
#include "render/picture/Generator.h"
#include "render/text/TextEncoding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace kanapix::test {

namespace {

// Masks the alpha off and pads to six digits, so opaque blue reads #0000ff.
QString Hex(QRgb color)
{
    return QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QChar(u'0'));
}

// Goes through the channel accessors, so the comparison does not depend on how Color packs its
// channels.
QRgb CanvasRgb(const CDibCanvas& canvas, int x, int y)
{
    const Color c = canvas.GetPixel(x, y);
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// Compares the area within the preview's edge with what is expected there,
// the top and left lines of the black frame included.
QString CompareInner(const CPreviewFrame& preview, const QImage& image, const std::function<std::optional<QRgb>(int, int)>& expected)
{
    // The pixels below are addressed in widget coordinates, so an image rendered at a device pixel
    // ratio other than 1 is turned down by the size check.
    const QRect inner = preview.InnerRect();
    if (image.size() != preview.size())
        return QStringLiteral("the image is %1 x %2, the preview %3 x %4").arg(image.width()).arg(image.height()).arg(preview.width()).arg(preview.height());
    // The last row and column of the inner area are not compared. With an inner width of 10, x
    // runs from 0 to 8, and `expected` is asked about 0 to 7, since column 0 is the black line.
    for (int y = 0; y < inner.height() - 1; ++y) {
        for (int x = 0; x < inner.width() - 1; ++x) {
            QRgb want = 0;
            if (x == 0 || y == 0) {
                want = qRgb(0, 0, 0);
            } else if (const std::optional<QRgb> inside = expected(x - 1, y - 1)) {
                want = *inside;
            } else {
                // No expectation for this point: whatever is drawn there passes.
                continue;
            }
            // Alpha is forced to opaque on both sides, so only the colour channels can differ.
            const QRgb got = image.pixel(inner.x() + x, inner.y() + y) | 0xFF000000;
            if (got != (want | 0xFF000000))
                return QStringLiteral("at (%1, %2) inside the edge: %3, expected %4").arg(x).arg(y).arg(Hex(got), Hex(want));
        }
    }
    return {};
}

} // namespace

bool TestFontsInstalled()
{
    // Looked up by fixed path: a copy of a font installed elsewhere counts as missing, and
    // CWindowTestCase then skips its tests.
    for (const char* file : { "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
             "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf",
             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" }) {
        if (!QFileInfo::exists(QString::fromLatin1(file)))
            return false;
    }
    return true;
}

QStringList FolderSnapshot(const QString& folder)
{
    QStringList entries;
    // Hidden and System bring in dot files and dangling links, which a plain listing would pass
    // over.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, and callers compare two snapshots as lists.
    entries.sort();
    return entries;
}

std::string Sjis(const QString& text)
{
    // Expects bare "\n" breaks: a "\r\n" already in the text would become "\r\r\n".
    QString withCrLf = text;
    withCrLf.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return Utf8ToCp932(withCrLf.toStdString()).value_or("<no Shift-JIS form>");
}

void TypeText(QWidget* widget, const QString& text)
{
    // Walks code points, not UTF-16 units, so a character outside the BMP such as 😀 arrives as one
    // key press and not as two halves.
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &release);
    }
}

// With an empty commit the preedit is a composition still going on; with an empty preedit the
// commit ends it.
void SendInputMethod(QWidget* widget, const QString& commit, const QString& preedit)
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(widget, &event);
}

CModalDriver::Handler AnswerMessage(QList<MessageSeen>* seen, const CPreviewFrame* preview)
{
    return [seen, preview](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        MessageSeen message;
        if (box) {
            message.text = box->text();
            message.title = box->windowTitle();
            message.icon = box->icon();
            message.buttons = box->standardButtons();
            message.parent = box->parentWidget();
            message.modality = box->windowModality();
        } else {
            // Recorded as text, so that the test's own comparison shows which dialog came instead.
            message.text = QStringLiteral("<not a message box: %1>").arg(QString::fromLatin1(modal->metaObject()->className()));
        }
        // Grabbed before the click, which closes the box and lets the code under test go on to
        // redraw.
        if (preview)
            message.preview = RenderPreview(*preview);
        seen->append(message);
        // A box without an OK button is closed instead, or its nested event loop would keep the
        // test waiting.
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else
            modal->close();
    };
}

CModalDriver::Handler AnswerSaveDialogWith(const QString& path)
{
    return [path](QWidget* modal) {
        // The name field exists under this object name only in Qt's own file dialog, not in a
        // native one.
        auto* nameEdit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!qobject_cast<QFileDialog*>(modal) || !nameEdit) {
            modal->close();
            return;
        }
        nameEdit->setText(path);
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(modal, "accept");
    };
}

CModalDriver::Handler PressMessageButton(QMessageBox::StandardButton button, QList<MessageSeen>* seen)
{
    return [button, seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // `seen` may be null. Only the text is recorded here, and it stays empty for a dialog that
        // is not a message box.
        if (seen) {
            MessageSeen message;
            message.text = box ? box->text() : QString();
            seen->append(message);
        }
        if (box && box->button(button))
            box->button(button)->click();
        else
            modal->close();
    };
}

QImage RenderPreview(const CPreviewFrame& preview, qreal devicePixelRatio)
{
    QImage image(preview.size() * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    // Magenta stands out wherever the widget leaves a pixel unpainted.
    image.fill(Qt::magenta);
    // QWidget::render() is not const, though the callers hold the preview as const.
    const_cast<CPreviewFrame&>(preview).render(&image);
    return image;
}

QString PreviewShowsCanvas(const CPreviewFrame& preview, const QImage& image, const CDibCanvas& canvas)
{
    if (canvas.IsNull())
        return QStringLiteral("the canvas is empty");
    return CompareInner(preview, image, [&](int x, int y) -> std::optional<QRgb> {
        // Beyond the canvas nothing is expected, so a preview larger than the canvas is compared
        // only where the two overlap.
        if (x >= canvas.GetWidth() || y >= canvas.GetHeight())
            return std::nullopt;
        return CanvasRgb(canvas, x, y);
    });
}

QString PreviewShowsFill(const CPreviewFrame& preview, const QImage& image, QRgb color)
{
    return CompareInner(preview, image, [&](int x, int y) -> std::optional<QRgb> {
        if (x >= kCanvasWidth || y >= kCanvasHeight)
            return std::nullopt;
        return color;
    });
}

QString PreviewShowsNothing(const CPreviewFrame& preview, const QImage& image)
{
    const QRgb background = preview.palette().color(QPalette::Window).rgb();
    return CompareInner(preview, image, [&](int, int) -> std::optional<QRgb> { return background; });
}

} // namespace kanapix::test
