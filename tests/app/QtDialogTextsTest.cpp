/*
 * Checks that the windows Qt itself supplies to the picture dialog, such as its message box,
 * colour chooser, save dialog and menus, speak Japanese and use the dialog's font. Each Open
 * function brings up one such window and hands it to a callback while it is open; the data tables
 * choose the function, and the test bodies supply the callback that copies out texts or the font.
 * A modal window blocks the call that opens it, so its handler is queued on the CModalDriver
 * before the click or OnSave that triggers it. The last test drives the save dialog over a
 * prepared folder and measures its columns.
 */
#include "app/FontImageApp.h"
#include "app/FontImageDlg.h"
#include "support/AppTestSupport.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <functional>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// One character is enough: kana (U+3040 to U+30FF) or a common ideograph (U+4E00 to U+9FFF). So
// "PNG画像" passes, while "Cancel" and an empty string do not.
bool HasJapanese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x3040 && c.unicode() <= 0x30FF) || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
    });
}

// Every text a dialog shows: its title, its buttons, its labels and, for a
// message box, its message.
QStringList TextsOf(QWidget* modal)
{
    // The title goes in even when it is empty, so the list for a dialog has at least one entry
    // once this has run.
    QStringList texts { modal->windowTitle() };
    // findChildren searches the whole tree, so buttons inside a nested button box are found too.
    for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QLabel* label : modal->findChildren<QLabel*>())
        texts << label->text();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        texts << box->text();
    return texts;
}

// The items of a menu, without their shortcuts.
QStringList TextsOf(QMenu* menu)
{
    // Qt writes an item as "&Undo", a tab and "Ctrl+Z"; the part before the tab stays, with its &
    // mark, which the translation looked up later has as well. Text without a tab is kept whole.
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().section(u'\t', 0, 0);
    return texts;
}

// Opens one of Qt's windows from the dialog, as a user would, and hands it
// to see while it is open (a modal dialog, a menu or a tooltip), then
// closes it. Those that need a picture make one first.
using Open = void (*)(CFontImageDlg& dialog, CModalDriver& driver, const std::function<void(QWidget*)>& see);

// The file that the overwrite question names.
const QString kExisting = QStringLiteral("picture.png");

// Saving needs this first: without a picture, OnSave puts up a message box instead of the file
// dialog.
void MakePicture(CFontImageDlg& dialog)
{
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん"));
    dialog.OnGenerate();
}

// The returned handler holds its own copy of see, so it may run after this function has returned.
// What see itself captured by reference must still be alive then. The cast to QDialog is
// unchecked, so use this for dialogs, not for menus or tooltips.
CModalDriver::Handler SeeAndClose(const std::function<void(QWidget*)>& see)
{
    return [see](QWidget* modal) {
        see(modal);
        static_cast<QDialog*>(modal)->reject(); // for a question, its No
    };
}

// The handler has to be queued first, because OnSave does not come back until the message box is
// closed.
void OpenMessageBox(CFontImageDlg& dialog, CModalDriver& driver, const std::function<void(QWidget*)>& see)
{
    driver.Expect(SeeAndClose(see));
    dialog.OnSave(); // no picture yet
}

void OpenColourChooser(CFontImageDlg& dialog, CModalDriver& driver, const std::function<void(QWidget*)>& see)
{
    driver.Expect(SeeAndClose(see));
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_TEXT_COLOR"), Qt::LeftButton);
}

void OpenSaveDialog(CFontImageDlg& dialog, CModalDriver& driver, const std::function<void(QWidget*)>& see)
{
    MakePicture(dialog);
    driver.Expect(SeeAndClose(see));
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_SAVE"), Qt::LeftButton);
}

// Queues two handlers, answered in turn: the first works the file dialog, and the second answers
// the question that the first one's click on Save raises. The second therefore runs inside the
// first. The lambda may capture locals by reference because the click on IDC_SAVE at the end
// returns after both are done.
void OpenOverwriteQuestion(CFontImageDlg& dialog, CModalDriver& driver, const std::function<void(QWidget*)>& see)
{
    QTemporaryDir temporary;
    QFile file(QDir(temporary.path()).filePath(kExisting));
    // An empty file will do, since it is the name already being there that raises the question.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    MakePicture(dialog);
    driver.Expect([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        auto* nameEdit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // If one of these is missing, Save is not pressed, no question appears, and its handler
        // stays queued for the caller's Pending() check to report.
        if (fileDialog && nameEdit && buttons) {
            fileDialog->setDirectory(temporary.path());
            nameEdit->setText(kExisting);
            buttons->button(QDialogButtonBox::Save)->click(); // asks the question; No leaves the dialog open
        }
        static_cast<QDialog*>(modal)->reject();
    });
    driver.Expect(SeeAndClose(see));
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_SAVE"), Qt::LeftButton);
}

// A menu that the keyboard's menu request opens on target.
void OpenMenuOn(QWidget* target, const std::function<void(QWidget*)>& see)
{
    // The timer is set before the request is sent, so it fires whether the menu runs its own event
    // loop inside sendEvent or just pops up and returns. In the second case QTRY_VERIFY runs the
    // loop, and it also keeps seen alive for the lambda.
    bool seen = false;
    QTimer::singleShot(0, target, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            see(menu);
            seen = true;
            menu->close();
        }
    });
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &request);
    QTRY_VERIFY(seen); // the menu pops up and returns
}

void OpenEditBoxMenu(CFontImageDlg& dialog, CModalDriver&, const std::function<void(QWidget*)>& see)
{
    MakePicture(dialog);
    // A scroll area receives context menu events through its viewport, so the request goes there
    // and not to the edit box.
    OpenMenuOn(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->viewport(), see);
}

void OpenPreviewMenu(CFontImageDlg& dialog, CModalDriver&, const std::function<void(QWidget*)>& see)
{
    MakePicture(dialog);
    OpenMenuOn(&dialog, see);
}

// A tooltip is not modal, so the driver has no part in it. Qt's tooltip class is private, which is
// why the window is looked up by class name among the top-level widgets. Its text is free to
// choose, as the font is what gets compared.
void ShowTooltip(CFontImageDlg& dialog, CModalDriver&, const std::function<void(QWidget*)>& see)
{
    QToolTip::showText(dialog.mapToGlobal(QPoint(10, 10)), QStringLiteral("拡大: 1×"), &dialog);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            see(widget);
    QToolTip::hideText();
}

} // namespace

// Lets QTest keep the function pointer in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(Open)

// Qt's own dialogs and menus in the window speak Japanese in every locale,
// the C locale of the tests included, and look like the window: its dialog
// font, and columns that show what they hold.
class QtDialogTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formatsAsJapanese();
    void qtTextsAreJapanese_data();
    void qtTextsAreJapanese();
    void qtDialogsUseTheWindowsFont_data();
    void qtDialogsUseTheWindowsFont();
    void saveDialogColumnsAreJapaneseAndReadable();
};

void QtDialogTextsTest::initTestCase()
{
    // A skip in initTestCase skips the test functions of the whole class.
    if (!TestFontsInstalled())
        QSKIP("the IPA fonts and DejaVu Sans are not installed");
}

void QtDialogTextsTest::formatsAsJapanese()
{
    // A default-constructed QLocale is the application's default locale, which need not be the
    // system's.
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    QCOMPARE(QLocale().territory(), QLocale::Japan);
}

void QtDialogTextsTest::qtTextsAreJapanese_data()
{
    QTest::addColumn<Open>("open");
    // Each a translation context and an English source text, which must
    // show translated.
    QTest::addColumn<QStringList>("sources");

    // Qt looks up standard button texts such as Cancel, Yes and No under QPlatformTheme, not under
    // the dialog's own class.
    QTest::newRow("colour chooser") << &OpenColourChooser
                                    << QStringList { "QColorDialog", "&Basic colors", "QColorDialog", "&Add to Custom Colors",
                                           "QPlatformTheme", "Cancel" };
    QTest::newRow("save dialog") << &OpenSaveDialog
                                 << QStringList { "QFileDialog", "Save As", "QFileDialog", "Look in:", "QFileDialog", "File &name:",
                                        "QPlatformTheme", "Cancel" };
    // The %1 stands for the file name; the test fills in kExisting before it compares.
    QTest::newRow("overwrite question") << &OpenOverwriteQuestion
                                        << QStringList { "QFileDialog", "%1 already exists.\nDo you want to replace it?",
                                               "QPlatformTheme", "&Yes", "QPlatformTheme", "&No" };
    QTest::newRow("the edit box's menu") << &OpenEditBoxMenu
                                         << QStringList { "QWidgetTextControl", "&Undo", "QWidgetTextControl", "&Paste",
                                                "QWidgetTextControl", "Select All" };
}

void QtDialogTextsTest::qtTextsAreJapanese()
{
    QFETCH(Open, open);
    QFETCH(QStringList, sources);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    QStringList texts;
    // The texts are copied out while the window is open, since it may be gone once open returns.
    open(dialog, driver, [&](QWidget* window) {
        auto* menu = qobject_cast<QMenu*>(window);
        texts = menu ? TextsOf(menu) : TextsOf(window);
    });
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    // A QVERIFY that fails in a helper leaves just that helper, so the test makes sure for itself
    // that the callback ran.
    QVERIFY(!texts.isEmpty());

    // Steps through pairs: six strings give i = 0, 2 and 4, with the context at i and the source
    // text at i + 1.
    for (int i = 0; i + 1 < sources.size(); i += 2) {
        QString translated = QCoreApplication::translate(sources[i].toLatin1().constData(), sources[i + 1].toUtf8().constData());
        if (translated.contains(QLatin1String("%1")))
            translated = translated.arg(kExisting);
        // translate returns the English source when it finds no translation. Without this check,
        // an untranslated window would match its untranslated text and pass.
        QVERIFY2(HasJapanese(translated), qPrintable(QStringLiteral("no Japanese for \"%1\": \"%2\"").arg(sources[i + 1], translated)));
        QVERIFY2(texts.contains(translated), qPrintable(QStringLiteral("\"%1\" not among: %2").arg(translated, texts.join(QStringLiteral(" | ")))));
    }
}

void QtDialogTextsTest::qtDialogsUseTheWindowsFont_data()
{
    QTest::addColumn<Open>("open");
    QTest::newRow("message box") << &OpenMessageBox;
    QTest::newRow("colour chooser") << &OpenColourChooser;
    QTest::newRow("save dialog") << &OpenSaveDialog;
    QTest::newRow("preview menu") << &OpenPreviewMenu;
    QTest::newRow("edit box menu") << &OpenEditBoxMenu;
    QTest::newRow("tooltip") << &ShowTooltip;
}

void QtDialogTextsTest::qtDialogsUseTheWindowsFont()
{
    QFETCH(Open, open);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    QFont seen;
    bool found = false;
    open(dialog, driver, [&](QWidget* window) {
        // A copy of the font, which stays valid after the window has closed.
        seen = window->font();
        found = true;
    });
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    QVERIFY(found);
    // QFontInfo gives the family really used after matching, so two fonts that ask for different
    // names but end up in the same face count as equal.
    QCOMPARE(QFontInfo(seen).family(), QFontInfo(dialog.font()).family());
    QCOMPARE(seen.pointSizeF(), dialog.font().pointSizeF());
}

void QtDialogTextsTest::saveDialogColumnsAreJapaneseAndReadable()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QDir folder(temporary.path());
    QVERIFY(folder.mkdir(QStringLiteral("サブフォルダー")));
    QFile file(folder.filePath(QStringLiteral("写真.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 28000 / 1024 is about 27.34, so the size column has several digits to show.
    QVERIFY(file.write(QByteArray(28000, 'x')) == 28000);
    // Month, day, hour and minute have two digits each, so a format without padding gives its
    // longest text here.
    const QDateTime modified(QDate(2026, 12, 28), QTime(23, 58));
    // Needs the file open, and comes after the write, which would itself change the time.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん"));
    dialog.OnGenerate();

    // Names the locale outright, so that a wrong default locale shows up as a difference instead
    // of changing both sides alike.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // What each column shows for the file, or for the folder's type.
    const QStringList expected { japanese.formattedDataSize(28000), QStringLiteral("フォルダー"),
        japanese.toString(modified, QLocale::ShortFormat) };
    QStringList shown;
    // Findings are collected here and compared after OnSave. A failing QVERIFY inside the handler
    // would leave it before reject, and the dialog would stay open.
    QStringList cut;
    CModalDriver driver;
    driver.Expect([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        auto* view = modal->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (fileDialog && view) {
            fileDialog->setDirectory(folder.path());
            QAbstractItemModel* model = view->model();
            QModelIndex picture, subfolder;
            // The folder is read in the background, the details after the names.
            const bool read = QTest::qWaitFor([&] {
                // Scans the rows afresh on each try. The folder holds two entries, so whichever is
                // not 写真.png is the subfolder.
                for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex name = model->index(row, 0, view->rootIndex());
                    (name.data().toString() == QStringLiteral("写真.png") ? picture : subfolder) = name;
                }
                // A row can have its name before its size, so the wait goes on until the size has
                // text.
                return picture.isValid() && subfolder.isValid() && !picture.siblingAtColumn(1).data().toString().isEmpty();
            });
            if (!read)
                shown << QStringLiteral("the folder was not read");
            // Goes in as size, type, date. An index that never became valid gives an empty text,
            // so there are three entries even after a failed read.
            shown << picture.siblingAtColumn(1).data().toString() << subfolder.siblingAtColumn(2).data().toString()
                  << picture.siblingAtColumn(3).data().toString();
            // Each shown whole, with its header, and every column within the view at the dialog's own size.
            const QFontMetrics metrics(view->font());
            QHeaderView* header = view->header();
            for (int column = 1; column <= 3; ++column) {
                const QString text = column == 2 ? shown[1] : column == 1 ? shown[0] : shown[2];
                // The wider of cell and header, plus two M widths for the margins. With a text of
                // 60, a header of 40 and an M of 9, needed is 60 + 18 = 78, and a section of 70 is
                // reported as "column 1: 70 < 78".
                const int needed = std::max(metrics.horizontalAdvance(text), header->fontMetrics().horizontalAdvance(
                                                                                 model->headerData(column, Qt::Horizontal).toString()))
                    + 2 * metrics.horizontalAdvance(u'M');
                if (header->sectionSize(column) < needed)
                    cut << QStringLiteral("column %1: %2 < %3").arg(column).arg(header->sectionSize(column)).arg(needed);
            }
            // length() adds up the sections, the name column included; more than the viewport's
            // width would mean scrolling sideways.
            if (header->length() > view->viewport()->width())
                cut << QStringLiteral("columns %1 wide in a view of %2").arg(header->length()).arg(view->viewport()->width());
        }
        // Runs whether or not the view was found, because OnSave returns only when the dialog is
        // closed.
        static_cast<QDialog*>(modal)->reject();
    });
    dialog.OnSave();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    QCOMPARE(shown.join(QStringLiteral(" | ")), expected.join(QStringLiteral(" | ")));
    QCOMPARE(cut, QStringList());
}

// Written out by hand because QTEST_MAIN would create a plain QApplication, without the
// translations under test.
int main(int argc, char** argv)
{
    // The application itself, which sets up the translations.
    CFontImageApp app(argc, argv);
    // Fixes the scale from points to pixels at 96 dpi, where 9 points are 12 pixels, so the
    // measured widths do not depend on the screen's reported resolution.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QtDialogTextsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "QtDialogTextsTest.moc"
