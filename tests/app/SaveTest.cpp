/*
 * Tests what happens when the user asks for the generated picture: saving it through the file
 * dialog, copying it or dragging it. A test shows a CFontImageDlg, queues on a CModalDriver the
 * answers to the modal windows in the order they will appear, and then triggers the command, which
 * comes back once they are answered. AnswerSaveDialog plays the user in the file dialog and notes
 * what it saw in a FileDialogSeen for checking afterwards. Written files are compared with the
 * dialog's canvas pixel by pixel, and the last test follows the folder that the save dialog opens
 * in from one save to the next.
 */
#include "app/FontImageDlg.h"
#include "app/SessionOnlySettings.h"
#include "dialog/Messages.h"
#include "support/AppTestSupport.h"
#include "support/WindowTestCase.h"
#include "tests/support/Colors.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// What AnswerSaveDialog found. isFileDialog, mode, forbidsDesktopDialog and confirmsOverwrite
// start out as the opposite of what the tests expect, so a dialog that was never recorded fails
// the checks instead of passing by default.
struct FileDialogSeen {
    bool isFileDialog { false };
    QFileDialog::AcceptMode mode { QFileDialog::AcceptOpen };
    QString defaultSuffix;
    QStringList nameFilters;
    bool forbidsDesktopDialog { true };
    bool confirmsOverwrite { false };
    QString nameAtOpen;
    QString folderAtOpen;
    // Kept to be compared with the window's address, not owned.
    QWidget* parent { nullptr };
    // Set when the dialog is still visible after Save was pressed, as it is after a No to the
    // replacement question.
    bool stayedOpen { false };
};

// Records the save dialog, then goes to the folder, types the name into it
// and presses its Save button; with no name, cancels there. A dialog that stays open (a declined
// replacement) is cancelled afterwards.
CModalDriver::Handler AnswerSaveDialog(FileDialogSeen* seen, const QString& folder, const QString& name)
{
    // Folder and name are copied into the handler, but seen is a plain pointer, so the record must
    // live until the handler has run.
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        seen->isFileDialog = dialog != nullptr;
        if (!dialog) {
            // Some other window came up, a message for instance. It is closed so that the command
            // can return, and isFileDialog remains false for the test to notice.
            modal->close();
            return;
        }
        // The state at opening is read before the folder and the name are changed below.
        seen->mode = dialog->acceptMode();
        seen->defaultSuffix = dialog->defaultSuffix();
        seen->nameFilters = dialog->nameFilters();
        seen->forbidsDesktopDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen->parent = dialog->parentWidget();
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A missing field leaves a marker text, which cannot be mistaken for the empty name the
        // tests expect.
        seen->nameAtOpen = nameEdit ? nameEdit->text() : QStringLiteral("<no name field>");
        seen->folderAtOpen = dialog->directory().absolutePath();
        // An empty folder leaves the dialog where it opened.
        if (!folder.isEmpty())
            dialog->setDirectory(folder);
        if (name.isEmpty() || !nameEdit) {
            dialog->reject();
            return;
        }
        nameEdit->setText(name);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        // Falls back on accept when the button is missing or disabled. QFileDialog declares accept
        // protected, so it is called by name through the meta-object.
        if (save && save->isEnabled())
            save->click();
        else
            QMetaObject::invokeMethod(dialog, "accept");
        // The click returns after any replacement question has been answered, so a dialog still
        // visible here was not accepted. Without the reject it would go on blocking the save.
        if (dialog->isVisible()) {
            seen->stayedOpen = true;
            dialog->reject();
        }
    };
}

// Gives an empty string when the file matches and otherwise the first difference, so a comparison
// with QString() prints the reason on failure.
QString PictureDiffers(const QString& path, const CDibCanvas& canvas, int width, int height)
{
    const QImage image(path);
    if (image.isNull())
        return QStringLiteral("cannot read ") + path;
    // Checked before the pixels, so that the loops below stay within the image.
    if (image.size() != QSize(width, height))
        return QStringLiteral("the file is %1 x %2").arg(image.width()).arg(image.height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color c = canvas.GetPixel(x, y);
            // qRgb sets the alpha to 255, so a pixel that is not opaque in the file counts as
            // different too.
            if (image.pixel(x, y) != qRgb(RedOf(c), GreenOf(c), BlueOf(c)))
                return QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y);
        }
    }
    return {};
}

} // namespace

// Leaves HOME as it found it (CWindowTestCase).
class SaveTest : public test::CWindowTestCase {
    Q_OBJECT
private slots:
    void refusesWithoutAPicture_data();
    void refusesWithoutAPicture();
    void savesThroughTheFileDialog_data();
    void savesThroughTheFileDialog();
    void keepsAFileThatMayNotBeWritten_data();
    void keepsAFileThatMayNotBeWritten();
    void opensInTheFolderOfTheLastSave_data();
    void opensInTheFolderOfTheLastSave();

};

void SaveTest::refusesWithoutAPicture_data()
{
    QTest::addColumn<QString>("command"); // what asks for the picture: save, copy (Ctrl+C) or drag
    QTest::addColumn<QString>("generated"); // text generated first, if any
    // Three commands, each without text and with text that cannot be generated, make six rows.
    for (const char* command : { "save", "copy", "drag" }) {
        QTest::addRow("%s before any generation", command) << command << QString();
        // The test expects generating forty W's to end in a message, which leaves the dialog
        // without a picture just as before any generation.
        QTest::addRow("%s after a failed generation", command) << command << QString(40, QChar(u'W'));
    }
}

void SaveTest::refusesWithoutAPicture()
{
    QFETCH(QString, command);
    QFETCH(QString, generated);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    QList<MessageSeen> seen;
    // Takes the failed generation's own message first and clears the list, so that the count of 1
    // at the end belongs to the command alone.
    if (!generated.isEmpty()) {
        Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(generated);
        driver.Expect(AnswerMessage(&seen));
        dialog.OnGenerate();
        QCOMPARE(seen.size(), 1);
        seen.clear();
    }
    // A known content, so that a refused copy which still touched the clipboard would be noticed.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    driver.Expect(AnswerMessage(&seen));
    if (command == QLatin1String("save")) {
        QTest::mouseClick(Control<QPushButton>(dialog, "IDC_SAVE"), Qt::LeftButton);
    } else if (command == QLatin1String("copy")) {
        // Shortcuts reach the active window only.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // In the text box, Ctrl+C would be the edit box's own copy. With the focus on a button,
        // the key reaches the dialog's shortcut.
        Control<QPushButton>(dialog, "IDCANCEL")->setFocus();
        QTest::keyClick(Control<QPushButton>(dialog, "IDCANCEL"), Qt::Key_C, Qt::ControlModifier);
    } else {
        // Asks for the drag's data directly, without moving the mouse; no picture must mean no
        // data, besides the message.
        QVERIFY(!dialog.MakeDragData());
    }
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList()); // no file dialog
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QString::fromUtf8(kMessageNoPicture));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    // The message belongs to the dialog it came from.
    QCOMPARE(seen[0].parent, &dialog);
}

void SaveTest::savesThroughTheFileDialog_data()
{
    QTest::addColumn<bool>("png"); // the radio button checked
    QTest::addColumn<QString>("folder"); // empty: a new temporary folder
    QTest::addColumn<QString>("name"); // typed into the dialog; empty: cancel
    QTest::addColumn<bool>("existing"); // the file is there already
    QTest::addColumn<int>("answer"); // to the question whether to replace it
    QTest::addColumn<QString>("written"); // the file written, if any
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("message");

    const QString none;
    const QString unsupported = QString::fromUtf8(kMessageUnsupportedFormat);
    // Zero is the value of QMessageBox::NoButton, so it cannot be confused with a real answer.
    const int noQuestion = 0;

    // With no extension typed, the checked format supplies it: "picture" becomes picture.png here
    // and picture.bmp in the next row.
    QTest::newRow("PNG, no extension typed") << true << none << "picture" << false << noQuestion << "picture.png" << QByteArray("png") << none;
    QTest::newRow("BMP, no extension typed") << false << none << "picture" << false << noQuestion << "picture.bmp" << QByteArray("bmp") << none;
    // Capitals are recognised as PNG, and the name is kept as typed.
    QTest::newRow("PNG in capitals") << true << none << "picture.PNG" << false << noQuestion << "picture.PNG" << QByteArray("png") << none;
    // A typed extension wins over the radio button: this file is called .bmp and must also hold
    // BMP data, although PNG is checked.
    QTest::newRow("a bmp name with PNG checked") << true << none << "picture.bmp" << false << noQuestion << "picture.bmp" << QByteArray("bmp") << none;
    QTest::newRow("a png name with BMP checked") << false << none << "picture.png" << false << noQuestion << "picture.png" << QByteArray("png") << none;
    QTest::newRow("jpg") << true << none << "picture.jpg" << false << noQuestion << none << QByteArray() << unsupported;
    // The name already has a dot, so no default suffix is added, and an empty extension is refused
    // instead of being taken for a missing one.
    QTest::newRow("a name ending in a dot") << true << none << "picture." << false << noQuestion << none << QByteArray() << unsupported;
    // Full-width letters are not treated as their ASCII counterparts.
    QTest::newRow("png in full-width letters") << true << none << "picture.ｐｎｇ" << false << noQuestion << none << QByteArray() << unsupported;
    QTest::newRow("replacing, confirmed") << true << none << "picture.png" << true << int(QMessageBox::Yes) << "picture.png" << QByteArray("png") << none;
    // Expects neither a file written nor a message, just the old content kept.
    QTest::newRow("replacing, declined") << true << none << "picture.png" << true << int(QMessageBox::No) << none << QByteArray() << none;
    QTest::newRow("cancelled") << true << none << "" << false << noQuestion << none << QByteArray() << none;
    // /proc refuses new files even to root, whom the permissions of an ordinary folder would not
    // stop.
    QTest::newRow("a folder nobody can write to") << true << "/proc" << "picture.png" << false << noQuestion << none << QByteArray()
                                                  << QString::fromUtf8(kMessageSaveFailed);
}

void SaveTest::savesThroughTheFileDialog()
{
    QFETCH(bool, png);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(int, answer);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QFETCH(QString, message);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    if (folder.isEmpty())
        folder = temporary.path();
    // Not an image, so an overwritten file cannot pass for the old one.
    const QByteArray oldContent("not a picture");
    if (existing) {
        QFile old(QDir(folder).filePath(name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldContent);
    }
    // A baseline is needed because a folder such as /proc has files of its own.
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん。"));
    // Starts a second line, so the picture has two of them; its height is checked at the end.
    QTest::keyClick(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), Qt::Key_Return);
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ABC漢字"));
    dialog.OnGenerate();
    QVERIFY(!dialog.Canvas().IsNull());
    // Set after generating, so the format must be read when saving and not when the picture is
    // made.
    Control<QRadioButton>(dialog, png ? "IDC_FORMAT_PNG" : "IDC_FORMAT_BMP")->setChecked(true);

    FileDialogSeen fileDialog;
    QList<MessageSeen> questions, messages;
    // Queued in the order the windows come up: the file dialog, the replacement question if one is
    // due, then the message if one is due.
    driver.Expect(AnswerSaveDialog(&fileDialog, folder, name));
    if (answer != 0)
        driver.Expect(PressMessageButton(QMessageBox::StandardButton(answer), &questions));
    if (!message.isEmpty())
        driver.Expect(AnswerMessage(&messages));
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_SAVE"), Qt::LeftButton);
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());

    QVERIFY(fileDialog.isFileDialog);
    QCOMPARE(fileDialog.mode, QFileDialog::AcceptSave);
    // The suffix and the filter follow the radio button, whatever extension the row types later.
    QCOMPARE(fileDialog.defaultSuffix, png ? QStringLiteral("png") : QStringLiteral("bmp"));
    QCOMPARE(fileDialog.nameFilters, QStringList { png ? QStringLiteral("PNG画像ファイル(*.png)") : QStringLiteral("BMP画像ファイル(*.bmp)") });
    // The desktop's own dialog where there is one; here, without a platform
    // theme, Qt's own, which the test drives.
    QVERIFY(!fileDialog.forbidsDesktopDialog);
    QVERIFY(fileDialog.confirmsOverwrite);
    QCOMPARE(fileDialog.nameAtOpen, QString());
    QCOMPARE(fileDialog.parent, &dialog);
    QCOMPARE(questions.size(), answer != 0 ? 1 : 0);
    // Yes closes the file dialog together with the question, while No returns to it.
    QCOMPARE(fileDialog.stayedOpen, answer == int(QMessageBox::No));

    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].icon, QMessageBox::Warning);
    }

    QStringList filesAfter = QDir(folder).entryList(QDir::Files);
    QStringList expectedFiles = filesBefore;
    // A replaced file is in the list already and must not be added twice: replacing leaves {
    // picture.png } as it was, while a new save turns an empty list into { picture.png }.
    if (!written.isEmpty() && !expectedFiles.contains(written))
        expectedFiles << written;
    // Both lists are sorted because the comparison depends on order.
    expectedFiles.sort();
    filesAfter.sort();
    QCOMPARE(filesAfter, expectedFiles); // nothing else, no leftovers

    // Nothing was to be written; a file that was there before must still have its old bytes.
    if (written.isEmpty()) {
        if (existing) {
            QFile old(QDir(folder).filePath(name));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), oldContent);
        }
        return;
    }
    const QString path = QDir(folder).filePath(written);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Tells the format by content and not by name. PNG's eight signature bytes include no zero, so
    // the QByteArray made from the literal holds them whole.
    const QByteArray signature = format == "png" ? QByteArray("\x89PNG\r\n\x1A\n") : QByteArray("BM");
    QCOMPARE(file.read(signature.size()), signature);
    // Both formats are lossless as written here, so each pixel must come back exactly.
    QCOMPARE(PictureDiffers(path, dialog.Canvas(), dialog.PictureWidth(), dialog.PictureHeight()), QString());
    // The height expected for the two lines typed above.
    QCOMPARE(dialog.PictureHeight(), 48);
}

void SaveTest::keepsAFileThatMayNotBeWritten_data()
{
    QTest::addColumn<bool>("pipe"); // a named pipe nobody reads, not a read-only file
    QTest::newRow("a read-only file") << false;
    QTest::newRow("a named pipe nobody reads") << true;
}

// A read-only file is not replaced, though the user agreed to replace it and
// the folder is writable: the save says it failed and the old file stays.
// Nor is a named pipe, which the window must not wait on until someone reads it.
void SaveTest::keepsAFileThatMayNotBeWritten()
{
    QFETCH(bool, pipe);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString path = temporary.filePath(QStringLiteral("picture.png"));
    const QByteArray oldContent("not a picture");
    if (pipe) {
        // A pipe shows up in the folder under its name like a file, so the replacement question is
        // asked for it as well.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldContent);
        old.close();
        // Read permission for owner, group and others, with no write permission for anyone.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん。ABC"));
    dialog.OnGenerate();
    QVERIFY(!dialog.Canvas().IsNull());

    FileDialogSeen fileDialog;
    QList<MessageSeen> questions, messages;
    // Three windows in turn: the file dialog, the question answered with Yes, and the message that
    // the save failed.
    driver.Expect(AnswerSaveDialog(&fileDialog, temporary.path(), QStringLiteral("picture.png")));
    driver.Expect(PressMessageButton(QMessageBox::Yes, &questions));
    driver.Expect(AnswerMessage(&messages));
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_SAVE"), Qt::LeftButton);
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());

    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QString::fromUtf8(kMessageSaveFailed));
    if (pipe) {
        // lstat looks at the directory entry without opening it; opening a pipe to read would wait
        // for a writer. An ordinary file put in its place would fail the S_ISFIFO check.
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    } else {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldContent);
    }
    // System makes the listing include pipes, and Hidden shows a temporary file whose name starts
    // with a dot, so a leftover of the failed save would appear here.
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("picture.png") });
}

void SaveTest::opensInTheFolderOfTheLastSave_data()
{
    // Each earlier step is "FOLDER NAME" (a save, refused for a jpg name),
    // "FOLDER" (a cancel after going there) or "new window" (the next run of
    // the program). A FOLDER is A or B, or a path.
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("opensIn"); // "." for the working directory

    QTest::newRow("the first save") << QStringList {} << ".";
    QTest::newRow("after a save") << QStringList { "A a.png" } << "A";
    QTest::newRow("after two saves") << QStringList { "A a.png", "B b.bmp" } << "B";
    // The cancelled dialog did go to B, yet the next one must open in A: the folder is remembered
    // from a completed save, not from browsing.
    QTest::newRow("a cancel elsewhere changes nothing") << QStringList { "A a.png", "B" } << "A";
    QTest::newRow("a cancelled first dialog") << QStringList { "B" } << ".";
    QTest::newRow("a refused name saves nothing") << QStringList { "A a.png", "B b.jpg" } << "A";
    // The file dialog accepts the name here and the write fails afterwards, so accepting the
    // dialog is not enough to change the folder.
    QTest::newRow("a failed write saves nothing") << QStringList { "A a.png", "/proc a.png" } << "A";
    QTest::newRow("nothing is kept for the next run") << QStringList { "A a.png", "new window" } << ".";
}

void SaveTest::opensInTheFolderOfTheLastSave()
{
    QFETCH(QStringList, earlier);
    QFETCH(QString, opensIn);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QDir root(temporary.path());
    QVERIFY(root.mkdir(QStringLiteral("A")) && root.mkdir(QStringLiteral("B")));
    // filePath returns an absolute path unchanged, so "A" becomes a folder below root while
    // "/proc" stays "/proc".
    const auto folderOf = [&](const QString& key) { return key == QLatin1String(".") ? QDir::currentPath() : root.filePath(key); };
    // Tells whether a save into the folder can succeed: those below the temporary root can.
    const auto written = [&](const QString& folder) { return folder.startsWith(root.path()); }; // /proc refuses

    // Held by pointer so that a "new window" step can replace it.
    auto dialog = std::make_unique<CFontImageDlg>();
    // Captures the pointer by reference and so works on whichever window is current; a new window
    // needs its own picture before it can save.
    const auto generate = [&] {
        dialog->show();
        TypeText(Control<QPlainTextEdit>(*dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん"));
        dialog->OnGenerate();
    };
    CModalDriver driver;
    generate();
    for (const QString& step : earlier) {
        if (step == QLatin1String("new window")) {
            // The new window is built before the assignment destroys the old one, so the two exist
            // together for a moment, in the same process.
            dialog = std::make_unique<CFontImageDlg>();
            generate();
            continue;
        }
        // "A a.png" gives the folder A and the name a.png. For "B" there is no second part, and
        // value(1) then returns an empty string, which marks a cancel.
        const QStringList parts = step.split(u' ');
        const QString name = parts.value(1);
        FileDialogSeen seen;
        QList<MessageSeen> messages;
        // A save names its folder in the full path typed; a cancel goes to
        // the folder first.
        if (name.isEmpty())
            driver.Expect(AnswerSaveDialog(&seen, folderOf(parts[0]), {}));
        else
            driver.Expect(AnswerSaveDialog(&seen, {}, QDir(folderOf(parts[0])).filePath(name)));
        // A jpg name is refused and /proc cannot be written to; both end in a message that has to
        // be answered before OnSave returns.
        if (name.endsWith(QLatin1String(".jpg")) || !written(folderOf(parts[0])))
            driver.Expect(AnswerMessage(&messages));
        dialog->OnSave();
        QCOMPARE(driver.Pending(), 0);
        // Makes sure that a step meant to save really did, or the folder found at the end would
        // prove nothing.
        if (!name.isEmpty() && !name.endsWith(QLatin1String(".jpg")) && written(folderOf(parts[0])))
            QVERIFY(QFileInfo::exists(QDir(folderOf(parts[0])).filePath(name)));
    }

    // The dialog under test: with neither folder nor name given, the handler records where it
    // opened and cancels.
    FileDialogSeen seen;
    driver.Expect(AnswerSaveDialog(&seen, {}, {}));
    dialog->OnSave();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    QVERIFY(seen.isFileDialog);
    QCOMPARE(seen.folderAtOpen, folderOf(opensIn));
}

// A plain QApplication will do here, as the expected messages come from the program's own
// constants and not from a translation lookup.
QTEST_MAIN(SaveTest)
#include "SaveTest.moc"
