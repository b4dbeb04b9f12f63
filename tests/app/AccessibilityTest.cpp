/*
 * Checks what a screen reader gets from CFontImageDlg, by asking Qt's accessibility interfaces
 * instead of the widgets. One test compares a table of controls with their role, name and label,
 * another walks the whole tree for nodes without a name, and the last follows the names through
 * generating, changing a colour and resetting. The tests build and show a dialog of their own, so
 * they do not depend on each other, but initTestCase has to have run before them. Modal dialogs
 * are answered by handlers queued on a CModalDriver before the call that opens them.
 */
#include "app/FontImageDlg.h"
#include "app/SessionOnlySettings.h"
#include "support/AppTestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// The interface belongs to Qt's own cache, so callers must not delete it. It stays usable while
// the widget lives, which lets a test read it again after a change.
QAccessibleInterface* Accessible(QWidget& dialog, const char* idName)
{
    return QAccessible::queryAccessibleInterface(Control<QWidget>(dialog, idName));
}

// Uses the interface without a check, so idName has to name a control that has one.
QString NameOf(QWidget& dialog, const char* idName)
{
    return Accessible(dialog, idName)->text(QAccessible::Name);
}

// The captions of the labels that a control is labelled by.
QStringList LabelledBy(QAccessibleInterface* control)
{
    QStringList captions;
    for (const auto& [label, relation] : control->relations(QAccessible::Label))
        captions << label->text(QAccessible::Name);
    return captions;
}

// What a screen reader finds unnamed among the window's nodes that a user
// acts on or reads as content.
QStringList Unnamed(QAccessibleInterface* node)
{
    // Roles that need a name even when they take no focus, such as the pictures (Graphic) of the
    // preview and the colour swatches.
    static const QList<QAccessible::Role> named { QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::ComboBox, QAccessible::EditableText, QAccessible::Graphic, QAccessible::MenuItem, QAccessible::ListItem };
    QStringList unnamed;
    const bool focusable = node->state().focusable;
    // A name of blanks counts as none. A focusable node is tested whatever its role, so a new kind
    // of control is covered without being added to the list.
    if ((focusable || named.contains(node->role())) && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << (node->object() ? node->object()->objectName() : QString()) + QStringLiteral(" role %1").arg(node->role());
    // The findings of the whole subtree are gathered, so that one failed comparison lists them
    // together.
    for (int i = 0; i < node->childCount(); ++i)
        unnamed << Unnamed(node->child(i));
    return unnamed;
}

} // namespace

// What a screen reader reads of the window: every control named, in
// Japanese, with the role it plays, and the names following what the
// controls show.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlsAreNamed_data();
    void controlsAreNamed();
    void nothingAUserActsOnIsUnnamed();
    void namesFollowThePictureAndTheColours();
};

void AccessibilityTest::initTestCase()
{
    // A skip in initTestCase skips the tests of the whole class.
    if (!TestFontsInstalled())
        QSKIP("the IPA fonts and DejaVu Sans are not installed");
    CSessionOnlySettings::Apply();
}

void AccessibilityTest::controlsAreNamed_data()
{
    QTest::addColumn<QString>("idName");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("labelledBy"); // the caption of the label beside it; empty for none

    struct Row {
        const char* idName;
        QAccessible::Role role;
        const char* name;
        const char* labelledBy;
    };
    // The edit box and the font list are named by their label's caption. The preview is labelled
    // too, but its name tells the state of the picture, and the swatches carry the colour in
    // theirs.
    const Row rows[] = {
        { "IDCANCEL", QAccessible::PushButton, "閉じる", "" },
        { "IDC_SOURCE_TEXT", QAccessible::EditableText, "変換する文：", "変換する文：" },
        { "IDC_PREVIEW", QAccessible::Graphic, "画像はまだありません", "プレビュー：" },
        { "IDC_GENERATE", QAccessible::PushButton, "↓生成↓", "" },
        { "IDC_TEXT_COLOR", QAccessible::PushButton, "文字色を選ぶ…", "文字色" },
        { "IDC_BACK_COLOR", QAccessible::PushButton, "背景色を選ぶ…", "背景色" },
        { "IDC_TEXT_SWATCH", QAccessible::Graphic, "文字色: #000000", "" },
        { "IDC_BACK_SWATCH", QAccessible::Graphic, "背景色: #FFFFFF", "" },
        { "IDC_RESET_DEFAULTS", QAccessible::PushButton, "既定値に戻す", "" },
        { "IDC_SAVE", QAccessible::PushButton, "保存", "" },
        { "IDC_FORMAT_PNG", QAccessible::RadioButton, "PNG形式", "" },
        { "IDC_FORMAT_BMP", QAccessible::RadioButton, "BMP形式", "" },
        { "IDC_FALLBACK_FONT", QAccessible::ComboBox, "非変換文字のフォント：", "非変換文字のフォント：" },
        { "IDC_BOLD", QAccessible::CheckBox, "太字", "" },
    };
    for (const Row& row : rows)
        QTest::newRow(row.idName) << QString::fromLatin1(row.idName) << int(row.role) << QString::fromUtf8(row.name)
                                  << QString::fromUtf8(row.labelledBy);
}

void AccessibilityTest::controlsAreNamed()
{
    QFETCH(QString, idName);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, labelledBy);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Held in a variable because constData() points into it.
    const QByteArray id = idName.toLatin1();
    QAccessibleInterface* control = Accessible(dialog, id.constData());
    QVERIFY(control);
    QCOMPARE(int(control->role()), role);
    QCOMPARE(control->text(QAccessible::Name), name);
    // The lists are compared whole, so a second label on a control fails as much as a missing one.
    QCOMPARE(LabelledBy(control), labelledBy.isEmpty() ? QStringList() : QStringList { labelledBy });
    // The window's tree reaches it, as a screen reader walks it.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    // Looks down from the window and then up from the control, since a screen reader moves both
    // ways.
    QVERIFY(window->indexOfChild(control) >= 0);
    QCOMPARE(control->parent()->object(), &dialog);
}

void AccessibilityTest::nothingAUserActsOnIsUnnamed()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    QCOMPARE(Unnamed(window), QStringList());
    // The font list says its face as its value; the list it opens names the face of each item.
    QAccessibleInterface* fonts = Accessible(dialog, "IDC_FALLBACK_FONT");
    auto* combo = Control<QComboBox>(dialog, "IDC_FALLBACK_FONT");
    QCOMPARE(fonts->text(QAccessible::Value), combo->currentText());
    // With a single face, selecting the last item would change nothing and prove nothing.
    QVERIFY(combo->count() > 1);
    combo->setCurrentIndex(combo->count() - 1);
    QCOMPARE(fonts->text(QAccessible::Value), combo->itemText(combo->count() - 1));
    // The one child is the list that the box opens; its items have to match the combo box in
    // number, and the first in name.
    QCOMPARE(fonts->childCount(), 1);
    QCOMPARE(fonts->child(0)->role(), QAccessible::List);
    QCOMPARE(fonts->child(0)->childCount(), combo->count());
    QCOMPARE(fonts->child(0)->child(0)->text(QAccessible::Name), combo->itemText(0));
}

void AccessibilityTest::namesFollowThePictureAndTheColours()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* preview = Control<QWidget>(dialog, "IDC_PREVIEW");
    QAccessibleInterface* image = QAccessible::queryAccessibleInterface(preview);
    QCOMPARE(image->text(QAccessible::Description), QStringLiteral("拡大: 1×、背景: 不透明"));

    Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(QStringLiteral("ぽえーん。\nABC"));
    dialog.OnGenerate();
    QVERIFY(!dialog.Canvas().IsNull());
    // The width depends on the text and is asked of the dialog; the height is pinned to 48 below.
    QCOMPARE(image->text(QAccessible::Name), QStringLiteral("生成した画像: %1 × 48").arg(dialog.PictureWidth()));
    QCOMPARE(dialog.PictureHeight(), 48);

    // Nothing is generated between these two and the check, so the description has to follow the
    // view by itself.
    dialog.findChild<QAction*>(QStringLiteral("IDM_SCALE_3"))->trigger();
    dialog.findChild<QAction*>(QStringLiteral("IDM_TRANSPARENT"))->trigger();
    QCOMPARE(image->text(QAccessible::Description), QStringLiteral("拡大: 3×、背景: 透明"));

    // A new colour is said at once; the picture keeps its name until the next generation.
    CModalDriver driver;
    // Queued beforehand because OnTextColor returns only once its chooser has closed. A modal of
    // another kind is accepted too, so the test goes on to the checks below, which then fail.
    driver.Expect([](QWidget* modal) {
        auto* chooser = qobject_cast<QColorDialog*>(modal);
        if (chooser)
            chooser->setCurrentColor(QColor(0x12, 0x9A, 0xE4));
        static_cast<QDialog*>(modal)->accept();
    });
    dialog.OnTextColor();
    // Zero pending handlers proves that the chooser did open.
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(NameOf(dialog, "IDC_TEXT_SWATCH"), QStringLiteral("文字色: #129AE4"));
    QCOMPARE(NameOf(dialog, "IDC_BACK_SWATCH"), QStringLiteral("背景色: #FFFFFF"));
    QCOMPARE(image->text(QAccessible::Name), QStringLiteral("生成した画像: %1 × 48").arg(dialog.PictureWidth()));
    dialog.OnResetDefaults();
    QCOMPARE(NameOf(dialog, "IDC_TEXT_SWATCH"), QStringLiteral("文字色: #000000"));

    // A generation that makes no picture leaves none to name.
    Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->clear();
    QList<MessageSeen> messages;
    driver.Expect(AnswerMessage(&messages));
    dialog.OnGenerate();
    QCOMPARE(driver.Pending(), 0);
    QVERIFY(dialog.Canvas().IsNull());
    QCOMPARE(image->text(QAccessible::Name), QStringLiteral("画像はまだありません"));
    // Scale and background belong to the view, so they outlast the picture: the values set above
    // are still told.
    QCOMPARE(image->text(QAccessible::Description), QStringLiteral("拡大: 3×、背景: 透明"));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
