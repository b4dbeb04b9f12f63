/*
 * Checks the ways a finished picture leaves the dialog (clipboard, saved file and drag) and the
 * preview menu that sets scale and transparency for them. A typical test shows the dialog,
 * generates a picture, chooses in the menu, triggers one way out and hands the resulting image to
 * ImageDiffers, which measures it against the dialog's own canvas. Answers for modal windows are
 * queued in the order in which the windows will appear, before the action that opens them. Menus
 * are read or operated from a zero timer that is started before the menu is asked for.
 */
#include "app/FontImageDlg.h"
#include "app/PreviewFrame.h"
#include "app/SessionOnlySettings.h"
#include "dialog/Messages.h"
#include "support/AppTestSupport.h"
#include "support/WindowTestCase.h"
#include "tests/support/Colors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <memory>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// ImageDiffers wants at least one translucent pixel in a transparent image, so a text drawn with
// hard edges alone would not do here.
const QString kText = QStringLiteral("ぽえーん。ABC漢字");

// The result is opaque, as qRgb sets the alpha to 255.
QRgb CanvasRgb(const CDibCanvas& canvas, int x, int y)
{
    const Color c = canvas.GetPixel(x, y);
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// Empty when the image is the dialog's picture grown scale times, as it
// should leave the program: opaque, or with the background colour
// transparent and the rest the text colour, laid over the background
// within a step of the picture. Otherwise the first difference.
QString ImageDiffers(const QImage& image, const CFontImageDlg& dialog, int scale, bool transparent, QRgb text, QRgb back)
{
    // The size is checked first, so that the divisions below stay within the picture.
    const QSize size(dialog.PictureWidth() * scale, dialog.PictureHeight() * scale);
    if (image.size() != size)
        return QStringLiteral("the image is %1 x %2, not %3 x %4").arg(image.width()).arg(image.height()).arg(size.width()).arg(size.height());
    int translucent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps each block of scale x scale pixels to one canvas pixel: at
            // scale 3, columns 0 to 2 read canvas column 0 and column 3 reads column 1. A smoothed
            // enlargement would therefore fail.
            const QRgb was = CanvasRgb(dialog.Canvas(), x / scale, y / scale);
            const QRgb got = image.pixel(x, y);
            const QString where = QStringLiteral("(%1, %2): %3, picture %4").arg(x).arg(y).arg(got, 8, 16).arg(was, 8, 16);
            if (!transparent) {
                // Compares the alpha as well, so an opaque picture must not have a single
                // translucent pixel.
                if (got != (was | 0xFF000000))
                    return where;
                continue;
            }
            const int alpha = qAlpha(got);
            // Counts the soft edges, with alpha from 1 to 254, for the check after the loops.
            translucent += alpha != 0 && alpha != 255;
            // A pixel in the background colour must be fully transparent. Any other must have some
            // alpha and exactly the text colour, because the blend belongs in the alpha and not in
            // the colour.
            if ((was & 0xFFFFFF) == (back & 0xFFFFFF) ? alpha != 0 : alpha == 0 || (got & 0xFFFFFF) != (text & 0xFFFFFF))
                return where;
            // Blends one channel as a viewer would; adding 127 rounds to the nearest level. Black
            // text on white with alpha 64 gives (255 * 191 + 127) / 255 = 191.
            const auto laid = [&](int textLevel, int backLevel) { return (textLevel * alpha + backLevel * (255 - alpha) + 127) / 255; };
            // An alpha of 8 bits cannot reproduce each blended level exactly, so one step either
            // way is accepted: for 191 the canvas may hold 190 to 192.
            if (std::abs(laid(qRed(text), qRed(back)) - qRed(was)) > 1 || std::abs(laid(qGreen(text), qGreen(back)) - qGreen(was)) > 1
                || std::abs(laid(qBlue(text), qBlue(back)) - qBlue(was)) > 1)
                return where + QStringLiteral(" does not lay over the background as the picture");
        }
    }
    // An alpha that is only on or off would leave jagged edges, or would already have failed
    // above.
    if (transparent && translucent == 0)
        return QStringLiteral("no edge of the fallback text is translucent");
    return {};
}

// Chooses scale and transparency in the preview's menu, as a user does.
void ChooseInMenu(CFontImageDlg& dialog, int scale, bool transparent)
{
    // Triggers the action without opening the menu. The name must exist, as findChild gives null
    // otherwise; the menu has scales 1 to 4.
    dialog.findChild<QAction*>(QStringLiteral("IDM_SCALE_%1").arg(scale))->trigger();
    // The action is a toggle, so it is triggered only when the state has to change; a second
    // trigger would undo the choice.
    if (dialog.TransparentBackground() != transparent)
        dialog.findChild<QAction*>(QStringLiteral("IDM_TRANSPARENT"))->trigger();
}

void Generate(CFontImageDlg& dialog)
{
    // Sets the text in one go and replaces whatever was there.
    Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(kText);
    dialog.OnGenerate();
    // A failure here returns from this helper only; the calling test is marked as failed but runs
    // on.
    QVERIFY(!dialog.Canvas().IsNull());
}

// Asks for a menu from the keyboard with the focus on a control: Shift+F10
// as a key, or the Menu key as the platform turns it into a request to the
// window. The first menu that pops up gets `keys`, one at a time to
// whichever menu is up; one that is still up then is closed. Gives what
// popped up: "preview", "edit box", "other" or "none".
QString MenuFromKeyboard(QWidget& dialog, QWidget* focus, const QString& how, const QList<int>& keys = {})
{
    dialog.activateWindow();
    // Focus and key presses only work as for a user while the window is active, so a window that
    // stays inactive gets a result of its own.
    if (!QTest::qWaitForWindowActive(&dialog))
        return QStringLiteral("window not active");
    focus->setFocus();
    QString seen = QStringLiteral("none");
    // Started before the key is sent, because a menu run with exec() does not return until it
    // closes; the timer then fires inside the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = QStringLiteral("other");
        if (menu->objectName() == QLatin1String("IDM_PREVIEW"))
            seen = QStringLiteral("preview");
        // The edit box builds its standard menu itself, so it is known by the object name of its
        // copy action.
        for (const QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-copy"))
                seen = QStringLiteral("edit box");
        for (int key : keys) {
            // The popup is looked up again for each key: opening a submenu puts another menu on
            // top, and choosing an item closes them all. Keys left over after that are dropped.
            if (QWidget* up = QApplication::activePopupWidget())
                QTest::keyClick(up, Qt::Key(key));
        }
        // Closes nested menus one by one, so that no open popup keeps the caller waiting.
        while (QWidget* up = QApplication::activePopupWidget())
            up->close();
    });
    if (how == QLatin1String("Shift+F10")) {
        // Sent to the widget that really holds the focus, which may be a proxy of the one asked
        // for.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // Goes to the window and not to a widget, and carries the cursor position, so the dialog
        // has to work out from the focus whose menu is meant.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(dialog.windowHandle(), &request);
    }
    // The wait also keeps the local variables alive until the timer has run, since its lambda
    // holds them by reference.
    QTest::qWait(20); // the timer's turn when no menu came up
    return seen;
}

// Ctrl+C as the user presses it on a control: shortcuts reach the active window only.
void PressCtrlC(QWidget& dialog, QWidget* on)
{
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The focus decides what is copied: the edit box takes the shortcut for its text, a button
    // leaves it to the picture.
    on->setFocus();
    QTest::keyClick(on, Qt::Key_C, Qt::ControlModifier);
}

} // namespace

// Leaves HOME as it found it (CWindowTestCase).
class PictureOutTest : public test::CWindowTestCase {
    Q_OBJECT
private slots:
    void copyPutsThePictureOnTheClipboard_data();
    void copyPutsThePictureOnTheClipboard();
    void ctrlCInTheEditBoxCopiesItsText();
    void theMenuReachesTheSavedFile_data();
    void theMenuReachesTheSavedFile();
    void transparencyFollowsTheColoursOfThePicture();
    void theMenuOffersCopyScaleAndTransparency();
    void theChoicesLastForTheWindowOnly();
    void theKeyboardOpensThePreviewMenu_data();
    void theKeyboardOpensThePreviewMenu();
    void keysChooseInTheMenuAndTheSaveFollows_data();
    void keysChooseInTheMenuAndTheSaveFollows();
    void thePreviewShowsTheTransparentBackground();
    void dragCarriesAFileNamedAfterTheFirstLine();
    void draggingThePreviewStartsADrag();

};

void PictureOutTest::copyPutsThePictureOnTheClipboard_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("byKey"); // Ctrl+C on the close button, else the menu's command
    QTest::newRow("as it is, from the menu") << 1 << false << false;
    QTest::newRow("as it is, Ctrl+C") << 1 << false << true;
    QTest::newRow("3 x") << 3 << false << false;
    QTest::newRow("transparent") << 1 << true << true;
    QTest::newRow("4 x, transparent") << 4 << true << false;
}

void PictureOutTest::copyPutsThePictureOnTheClipboard()
{
    QFETCH(int, scale);
    QFETCH(bool, transparent);
    QFETCH(bool, byKey);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Generate(dialog);
    ChooseInMenu(dialog, scale, transparent);
    // Puts known text on the clipboard, so that an image left from an earlier row cannot pass for
    // this one's.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    CModalDriver driver;
    if (byKey) {
        // A button has no copy command of its own, so the key reaches the dialog's.
        PressCtrlC(dialog, Control<QPushButton>(dialog, "IDCANCEL"));
    } else {
        dialog.findChild<QAction*>(QStringLiteral("IDM_COPY_PICTURE"))->trigger();
    }
    QCOMPARE(driver.Unexpected(), QStringList());

    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    // Black and white are the dialog's default colours, which this test does not change.
    QCOMPARE(ImageDiffers(qvariant_cast<QImage>(data->imageData()), dialog, scale, transparent, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
    // The picture is offered twice, as an image and as PNG data. Programs may take either, so both
    // are held to the same check.
    QVERIFY(data->hasFormat(QStringLiteral("image/png")));
    const QByteArray png = data->data(QStringLiteral("image/png"));
    // The eight bytes that open every PNG file.
    QVERIFY(png.startsWith("\x89PNG\r\n\x1A\n"));
    QCOMPARE(ImageDiffers(QImage::fromData(png, "PNG"), dialog, scale, transparent, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
}

void PictureOutTest::ctrlCInTheEditBoxCopiesItsText()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Generate(dialog);
    auto* edit = Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT");
    // Without a selection the edit box would have nothing to copy.
    edit->selectAll();
    QApplication::clipboard()->clear();
    CModalDriver driver;
    PressCtrlC(dialog, edit);
    QCOMPARE(driver.Unexpected(), QStringList());
    QCOMPARE(QApplication::clipboard()->text(), kText);
    // The picture must not be added beside the text, although one has been generated.
    QVERIFY(!QApplication::clipboard()->mimeData()->hasImage());
}

void PictureOutTest::theMenuReachesTheSavedFile_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused"); // with the transparency message, the old file kept

    QTest::newRow("PNG at 2 x") << 2 << false << "picture.png" << false;
    QTest::newRow("BMP at 3 x") << 3 << false << "picture.bmp" << false;
    QTest::newRow("transparent PNG") << 1 << true << "picture.png" << false;
    QTest::newRow("transparent PNG at 4 x") << 4 << true << "picture.png" << false;
    // The refused rows depend on the format and the transparency together; an opaque BMP is saved
    // at any scale tried here.
    QTest::newRow("transparent BMP") << 1 << true << "picture.bmp" << true;
    QTest::newRow("transparent BMP at 2 x") << 2 << true << "picture.bmp" << true;
}

void PictureOutTest::theMenuReachesTheSavedFile()
{
    QFETCH(int, scale);
    QFETCH(bool, transparent);
    QFETCH(QString, name);
    QFETCH(bool, refused);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(name);
    // A file already in place brings up the question about replacing it, and shows afterwards
    // whether a refused save left it alone.
    const QByteArray oldContent("not a picture");
    {
        // The inner scope closes the file, so its content is on disk before the dialog looks at
        // it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldContent);
    }

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Generate(dialog);
    ChooseInMenu(dialog, scale, transparent);
    CModalDriver driver;
    QList<MessageSeen> replace, messages;
    // The order is that of the windows: the save dialog, the question about replacing, then the
    // refusal if the row has one.
    driver.Expect(AnswerSaveDialogWith(path));
    driver.Expect(PressMessageButton(QMessageBox::Yes, &replace));
    if (refused)
        driver.Expect(AnswerMessage(&messages));
    dialog.OnSave();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    // Exactly the one name may remain, whether the save was refused or not.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { name }); // nothing left over

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    if (refused) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8(kMessageBmpNotTransparent));
        QCOMPARE(messages[0].icon, QMessageBox::Warning);
        QCOMPARE(written, oldContent);
        return;
    }
    QCOMPARE(messages.size(), 0);
    // Decoding from the bytes goes by the content and not by the file's name.
    QImage image = QImage::fromData(written);
    // An opaque picture must be saved without an alpha channel, not merely with a full one.
    QCOMPARE(image.hasAlphaChannel(), transparent);
    QCOMPARE(ImageDiffers(image, dialog, scale, transparent, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
}

void PictureOutTest::transparencyFollowsTheColoursOfThePicture()
{
    // Colours chosen after generating change the next picture, not this one.
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    const QColor navy(0, 0, 128), cream(255, 250, 220);
    // Navy answers the first chooser, opened for the text colour, and cream the second, for the
    // background; the calls below must keep that order.
    for (const QColor& colour : { navy, cream }) {
        driver.Expect([colour](QWidget* modal) {
            auto* chooser = qobject_cast<QColorDialog*>(modal);
            chooser->setCurrentColor(colour);
            chooser->accept();
        });
    }
    dialog.OnTextColor();
    dialog.OnBackColor();
    Generate(dialog);
    // Queued only after the picture exists: this red changes the dialog's setting but must not
    // reach the picture.
    driver.Expect([](QWidget* modal) {
        auto* chooser = qobject_cast<QColorDialog*>(modal);
        chooser->setCurrentColor(Qt::red);
        chooser->accept();
    });
    dialog.OnTextColor();
    QCOMPARE(driver.Pending(), 0);
    // Makes sure that the setting did change, or the comparison below would prove nothing.
    QCOMPARE(dialog.TextColor(), MakeColor(255, 0, 0));

    ChooseInMenu(dialog, 2, true);
    dialog.findChild<QAction*>(QStringLiteral("IDM_COPY_PICTURE"))->trigger();
    const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
    // The copy must still use navy and cream, the colours the picture was generated with.
    QCOMPARE(ImageDiffers(copied, dialog, 2, true, navy.rgb(), cream.rgb()), QString());
}

void PictureOutTest::theMenuOffersCopyScaleAndTransparency()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    QCOMPARE(preview->toolTip(), QStringLiteral("拡大: 1×"));

    // What the menu holds, read while it is up; then it is closed.
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // An entry that no menu has, so that a missing menu shows plainly in the comparison.
            items << QStringLiteral("<no menu>");
            return;
        }
        // Written as one string per entry: "-" for a separator, the submenu's title with its items
        // after a colon and a star on the checked one, and a box behind an item that can be
        // checked.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                items << QStringLiteral("-");
            } else if (action->menu()) {
                QStringList scales;
                for (QAction* scale : action->menu()->actions())
                    scales << scale->text() + (scale->isChecked() ? QStringLiteral("*") : QString());
                items << action->text() + QStringLiteral(": ") + scales.join(u' ');
            } else {
                items << action->text() + (action->isCheckable() ? (action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")) : QString());
            }
        }
        menu->close();
    });
    // No picture has been generated here: asked for with the mouse, the menu opens all the same,
    // while the keyboard tests expect none in that state.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, preview->rect().center(), preview->mapToGlobal(preview->rect().center()));
    QApplication::sendEvent(preview, &menuEvent);
    QCOMPARE(items, (QStringList { "画像をコピー(&C)", "-", "拡大(&Z): 1×(&1)* 2×(&2) 3×(&3) 4×(&4)", "背景を透明にする(&T) [ ]" }));

    auto* copy = dialog.findChild<QAction*>(QStringLiteral("IDM_COPY_PICTURE"));
    QCOMPARE(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    // The order starts away from the default 1, so each step really changes the scale.
    for (int scale : { 3, 4, 1, 2 }) {
        dialog.findChild<QAction*>(QStringLiteral("IDM_SCALE_%1").arg(scale))->trigger();
        QCOMPARE(dialog.OutputScale(), scale);
        QCOMPARE(preview->toolTip(), QStringLiteral("拡大: %1×").arg(scale));
        // Counts the checked scales, since choosing one has to uncheck the one before.
        int checked = 0;
        for (int other : { 1, 2, 3, 4 })
            checked += dialog.findChild<QAction*>(QStringLiteral("IDM_SCALE_%1").arg(other))->isChecked();
        QCOMPARE(checked, 1);
    }
    auto* transparent = dialog.findChild<QAction*>(QStringLiteral("IDM_TRANSPARENT"));
    transparent->trigger();
    QVERIFY(dialog.TransparentBackground());
    transparent->trigger();
    QVERIFY(!dialog.TransparentBackground());
}

void PictureOutTest::theChoicesLastForTheWindowOnly()
{
    {
        // Neither shown nor given a picture: the choices do not depend on either. The scope
        // destroys this dialog before the next one is made, so anything it had stored would be
        // there to be found.
        CFontImageDlg first;
        ChooseInMenu(first, 3, true);
        QCOMPARE(first.OutputScale(), 3);
        QVERIFY(first.TransparentBackground());
    }
    CFontImageDlg next;
    QCOMPARE(next.OutputScale(), 1);
    QVERIFY(!next.TransparentBackground());
    QCOMPARE(Control<CPreviewFrame>(next, "IDC_PREVIEW")->toolTip(), QStringLiteral("拡大: 1×"));
}

void PictureOutTest::theKeyboardOpensThePreviewMenu_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("opened");

    // Two ways of asking times nine cases makes 18 rows.
    for (const char* how : { "Shift+F10", "Menu key" }) {
        const auto row = [&](const char* focus, bool picture, const char* opened) {
            QTest::addRow("%s on %s, %s", how, focus, picture ? "a picture" : "no picture")
                << QString::fromLatin1(focus) << QString::fromLatin1(how) << picture << QString::fromLatin1(opened);
        };
        // The preview takes no focus: its menu comes from wherever the focus is...
        row("IDC_GENERATE", true, "preview");
        row("IDCANCEL", true, "preview");
        row("IDC_FALLBACK_FONT", true, "preview");
        row("IDC_BOLD", true, "preview");
        row("IDC_FORMAT_BMP", true, "preview");
        // ...but the edit box keeps its own menu, and without a picture there is none.
        row("IDC_SOURCE_TEXT", true, "edit box");
        // The picture makes no difference to the edit box, which opens its own menu either way.
        row("IDC_SOURCE_TEXT", false, "edit box");
        row("IDC_GENERATE", false, "none");
        row("IDC_SAVE", false, "none");
    }
}

void PictureOutTest::theKeyboardOpensThePreviewMenu()
{
    QFETCH(QString, focus);
    QFETCH(QString, how);
    QFETCH(bool, picture);
    QFETCH(QString, opened);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (picture) {
        Generate(dialog);
    } else {
        // Text alone, without generating, must not count as a picture.
        Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(kText);
    }
    QCOMPARE(MenuFromKeyboard(dialog, Control<QWidget>(dialog, focus.toLatin1().constData()), how), opened);
}

void PictureOutTest::keysChooseInTheMenuAndTheSaveFollows_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("transparent");

    // Down to the first item, down past the separator to 拡大, into it at 1×, down to 2×.
    QTest::newRow("arrows to 2x") << QList<int> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return } << 2
                                  << false;
    // The keys are the letters and digits behind the ampersands in the menu's labels.
    QTest::newRow("accelerators Z 3") << QList<int> { Qt::Key_Z, Qt::Key_3 } << 3 << false;
    QTest::newRow("accelerator T") << QList<int> { Qt::Key_T } << 1 << true;
    // The first Escape leaves the submenu and the second the menu. Although 2× was highlighted,
    // the scale has to stay at 1.
    QTest::newRow("Escape chooses nothing") << QList<int> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Escape,
        Qt::Key_Escape } << 1 << false;
}

void PictureOutTest::keysChooseInTheMenuAndTheSaveFollows()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, scale);
    QFETCH(bool, transparent);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Generate(dialog);
    // The keys are pressed inside this call; when it returns, the menu is closed and the choice is
    // made.
    QCOMPARE(MenuFromKeyboard(dialog, Control<QWidget>(dialog, "IDC_GENERATE"), QStringLiteral("Shift+F10"), keys), QStringLiteral("preview"));
    QCOMPARE(dialog.OutputScale(), scale);
    QCOMPARE(dialog.TransparentBackground(), transparent);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("keys.png"));
    CModalDriver driver;
    // The folder is new, so no question about replacing a file is queued; one would turn up as
    // unexpected.
    driver.Expect(AnswerSaveDialogWith(path));
    dialog.OnSave();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    const QImage image(path);
    // Also catches a file that could not be loaded, as a null image has an empty size.
    QCOMPARE(image.size(), QSize(dialog.PictureWidth(), dialog.PictureHeight()) * scale);
    QCOMPARE(ImageDiffers(image, dialog, scale, transparent, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
}

void PictureOutTest::thePreviewShowsTheTransparentBackground()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Generate(dialog);
    auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    // The plain preview is checked first, so a difference after the switch comes from the
    // transparency.
    QCOMPARE(PreviewShowsCanvas(*preview, RenderPreview(*preview), dialog.Canvas()), QString());

    ChooseInMenu(dialog, 2, true); // the scale is the tooltip's, the preview stays 1 x
    const QImage shown = RenderPreview(*preview);
    // Picture pixel (0, 0) in the preview, one pixel inside the inner rectangle because of the
    // black frame line.
    const QPoint origin = preview->InnerRect().topLeft() + QPoint(1, 1);
    int light = 0, dark = 0;
    for (int y = 0; y < dialog.PictureHeight(); ++y) {
        for (int x = 0; x < dialog.PictureWidth(); ++x) {
            const QRgb was = CanvasRgb(dialog.Canvas(), x, y) & 0xFFFFFF;
            const QRgb got = shown.pixel(origin + QPoint(x, y)) & 0xFFFFFF;
            // The picture is black on white, so pure white means background here.
            if (was == 0xFFFFFF) {
                // The background: a square of the checkerboard, by where it lies.
                const bool darkSquare = (x / CPreviewFrame::kCheckerSquare + y / CPreviewFrame::kCheckerSquare) % 2;
                // With squares of side s, pixel (0, 0) falls in a light square, (s, 0) in a dark
                // one and (s, s) in a light one again: the board starts at the picture's corner,
                // not the window's.
                QCOMPARE(got, (darkSquare ? CPreviewFrame::kCheckerDark : CPreviewFrame::kCheckerLight) & 0xFFFFFF);
                (darkSquare ? dark : light)++;
            } else if (was == 0) {
                // Full ink hides the board. The greys between are not checked, as they mix with
                // the square beneath them.
                QCOMPARE(got, QRgb(0));
            }
        }
    }
    // Both kinds of square must have been met in number, or a board of one colour could pass.
    QVERIFY(light > 100 && dark > 100);
    // Beyond the picture the canvas as it is.
    QCOMPARE(shown.pixel(origin + QPoint(dialog.PictureWidth() + 1, 1)) | 0xFF000000, qRgb(255, 255, 255));

    // Switching back has to bring the unchanged canvas to the preview again without a new
    // generation.
    ChooseInMenu(dialog, 2, false);
    QCOMPARE(PreviewShowsCanvas(*preview, RenderPreview(*preview), dialog.Canvas()), QString());
}

void PictureOutTest::dragCarriesAFileNamedAfterTheFirstLine()
{
    // Declared outside the scope, as the folder is looked for after the dialog is destroyed.
    QString folder;
    {
        CFontImageDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The slash cannot stand in a file name and has to become an underscore; the second line
        // must not appear in the name.
        Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(QStringLiteral("a/b かな\n二行目"));
        dialog.OnGenerate();
        ChooseInMenu(dialog, 3, true);
        CModalDriver driver;
        for (int drag = 0; drag < 2; ++drag) { // the second replaces the first's file
            // The caller owns the data. It is released at the end of each round, while the dialog
            // lives on to the next.
            const std::unique_ptr<QMimeData> data = dialog.MakeDragData();
            QVERIFY(data);
            QCOMPARE(data->urls().size(), 1);
            const QString path = data->urls().constFirst().toLocalFile();
            QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("a_b かな.png"));
            folder = QFileInfo(path).absolutePath();
            QVERIFY(folder.startsWith(QDir::tempPath()));
            // One file in each round: the second drag must not leave the first one's behind or
            // pick a numbered name.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { QFileInfo(path).fileName() });
            // The file and the image data must both follow the scale and the transparency chosen
            // in the menu.
            QCOMPARE(ImageDiffers(QImage(path), dialog, 3, true, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
            QCOMPARE(ImageDiffers(qvariant_cast<QImage>(data->imageData()), dialog, 3, true, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
            QVERIFY(data->data(QStringLiteral("image/png")).startsWith("\x89PNG"));
        }
        QCOMPARE(driver.Unexpected(), QStringList());
    }
    QVERIFY(!QFileInfo::exists(folder)); // gone with the window
}

void PictureOutTest::draggingThePreviewStartsADrag()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    // Counts the drags that the preview reports, independently of what the dialog makes of them.
    QSignalSpy drags(preview, &CPreviewFrame::DragStarted);
    // With no picture to drag yet, the drag says so.
    CModalDriver driver;
    QList<MessageSeen> seen;
    // Queued before the mouse moves, since the message comes up while the move is being handled.
    driver.Expect(AnswerMessage(&seen));
    const QPoint start = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, {}, start);
    // One pixel is less than the platform's drag distance, so a slightly shaky click must not
    // start a drag.
    QTest::mouseMove(preview, start + QPoint(1, 0));
    QCOMPARE(drags.size(), 0); // not far enough
    // QTest::mouseMove sends no buttons; a real move carries the held button.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 1, 0), preview->mapToGlobal(start), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // One pixel beyond the drag distance. sendEvent returns only when the event has been handled,
    // so signal and message can be checked at once.
    QApplication::sendEvent(preview, &move);
    QCOMPARE(drags.size(), 1);
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QString::fromUtf8(kMessageNoPicture));
    // Ends the press begun above, so that no button is left held down.
    QTest::mouseRelease(preview, Qt::LeftButton, {}, start);
}

QTEST_MAIN(PictureOutTest)
#include "PictureOutTest.moc"
