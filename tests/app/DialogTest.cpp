/*
 * Tests the main window CFontImageDlg as a whole: its defaults, size, font, control layout, focus
 * order, keys, closing and the exchange of the text with the dialog. Controls are looked up by
 * their identifier, and positions are worked out by BaseUnits from the font, independently of the
 * dialog's own arithmetic. Tests that depend on focus go through ShowActive first, since keyboard
 * focus needs an active window. Where a modal dialog may appear, a CModalDriver answers the
 * expected ones and lists the others, and the tests check both. Many tests are tables, with a
 * _data method that supplies the rows.
 */
#include "app/ColorSwatch.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/FontImageDlg.h"
#include "app/PreviewFrame.h"
#include "app/SessionOnlySettings.h"
#include "app/SourceTextEdit.h"
#include "dialog/Messages.h"
#include "render/fonts/FontList.h"
#include "support/AppTestSupport.h"
#include "support/WindowTestCase.h"
#include "tests/support/Colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// Pixels of a length in dialog units, worked out here from the font alone.
struct BaseUnits {
    // Measures the font once; X and Y then use the two results.
    explicit BaseUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // The average width of a letter, rounded: the 52 letters are divided by 26, which gives
        // twice the average, and then halved. A total of 364 gives 14, then 15 / 2 = 7.
        x = (letters / 26 + 1) / 2;
        // Leaves out the leading, the space between lines, which QFontMetrics::lineSpacing() would
        // include.
        y = metrics.ascent() + metrics.descent();
    }
    // MulDiv with rounding half up, for non-negative values.
    int X(int du) const { return (du * x + 2) / 4; }
    // Adding 4, half the divisor, does the rounding: with y = 13, 188 units give (2444 + 4) / 8 =
    // 306 pixels.
    int Y(int du) const { return (du * y + 4) / 8; }
    // Pixels in 4 horizontal dialog units.
    int x;
    // Pixels in 8 vertical dialog units.
    int y;
};

// Gives the direct children that carry a controlId, in the order Qt lists them, which is that of
// their creation. controlTable finds its rows by position in this list, so the order matters.
QList<QWidget*> TemplateControls(QWidget& dialog)
{
    QList<QWidget*> controls;
    for (QObject* child : dialog.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->property("controlId").isValid())
            controls << widget;
    }
    return controls;
}

// Showing alone is not enough: QApplication::focusWidget() stays null until the window is active.
// A failed wait is recorded as a failure of the test but returns from this helper alone.
void ShowActive(QWidget& dialog)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

} // namespace

// Leaves HOME as it found it (CWindowTestCase).
class DialogTest : public test::CWindowTestCase {
    Q_OBJECT
private slots:

    void startsWithTheDefaults();
    void everyStartBeginsAfresh();
    void isAFixedCentredWindowWithItsCaptionAndIcon();
    void usesTheDialogFont();
    void dialogFontFamily_data();
    void dialogFontFamily();
    void dialogUnitsRoundAsMulDiv_data();
    void dialogUnitsRoundAsMulDiv();
    void controlTable_data();
    void controlTable();
    void focusStartsOnCloseAndTabFollowsTheTemplate();
    void radioButtonsAreOneGroupMovedByArrows();
    void tabCycleFromEveryControl_data();
    void tabCycleFromEveryControl();
    void keys_data();
    void keys();
    void closeBoxEndsTheDialogWithAPicture();
    void dataExchangeGivesShiftJisWithCrLf();
    void dataExchangeSaysWhenTheTextIsTooLong_data();
    void dataExchangeSaysWhenTheTextIsTooLong();

};

void DialogTest::startsWithTheDefaults()
{
    CFontImageDlg dialog;
    // Checked before the window is shown, so the constructor by itself has to set these values.
    QVERIFY(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->toPlainText().isEmpty());
    QVERIFY(dialog.SourceText().empty());
    QCOMPARE(dialog.TextColor(), kBlack);
    QCOMPARE(dialog.BackColor(), kWhite);
    // Without a picture the canvas is null and both sizes are 0.
    QVERIFY(dialog.Canvas().IsNull());
    QCOMPARE(dialog.PictureWidth(), 0);
    QCOMPARE(dialog.PictureHeight(), 0);
    QVERIFY(Control<QRadioButton>(dialog, "IDC_FORMAT_PNG")->isChecked());
    QVERIFY(!Control<QRadioButton>(dialog, "IDC_FORMAT_BMP")->isChecked());
    QVERIFY(!Control<QCheckBox>(dialog, "IDC_BOLD")->isChecked());
    QCOMPARE(Control<CColorSwatch>(dialog, "IDC_TEXT_SWATCH")->GetColor(), kBlack);
    QCOMPARE(Control<CColorSwatch>(dialog, "IDC_BACK_SWATCH")->GetColor(), kWhite);
    // The test fonts have no "ＭＳ Ｐゴシック": the first face is chosen.
    auto* fonts = Control<QComboBox>(dialog, "IDC_FALLBACK_FONT");
    QCOMPARE(fonts->currentIndex(), 0);
    QCOMPARE(fonts->currentText(), QStringLiteral("IPA Pゴシック"));

    ShowActive(dialog);
    // The focus starts on the close button, not in the edit box.
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>(dialog, "IDCANCEL"));
    QCOMPARE(PreviewShowsNothing(*Control<CPreviewFrame>(dialog, "IDC_PREVIEW"),
                 RenderPreview(*Control<CPreviewFrame>(dialog, "IDC_PREVIEW"))),
        QString());
}

void DialogTest::everyStartBeginsAfresh()
{
    {
        // The inner block destroys this dialog before the second is made, as if the program had
        // been ended.
        CFontImageDlg first;
        TypeText(Control<QWidget>(first, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん"));
        Control<QCheckBox>(first, "IDC_BOLD")->setChecked(true);
        Control<QRadioButton>(first, "IDC_FORMAT_BMP")->setChecked(true);
        // Index 2 needs at least three faces among the test fonts.
        Control<QComboBox>(first, "IDC_FALLBACK_FONT")->setCurrentIndex(2);
        // Takes the controls' contents into the dialog. The check after it makes sure there was
        // text that could have been carried over.
        first.UpdateData(true);
        QVERIFY(!first.SourceText().empty());
    }
    CFontImageDlg second;
    QVERIFY(Control<QPlainTextEdit>(second, "IDC_SOURCE_TEXT")->toPlainText().isEmpty());
    QVERIFY(!Control<QCheckBox>(second, "IDC_BOLD")->isChecked());
    QVERIFY(Control<QRadioButton>(second, "IDC_FORMAT_PNG")->isChecked());
    QCOMPARE(Control<QComboBox>(second, "IDC_FALLBACK_FONT")->currentIndex(), 0);
}

void DialogTest::isAFixedCentredWindowWithItsCaptionAndIcon()
{
    CFontImageDlg dialog;
    // Taken from the dialog's own font, so the expected size follows whichever face was picked.
    const BaseUnits units(dialog.font());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("みょんぺです"));
    QCOMPARE(dialog.size(), QSize(units.X(246), units.Y(188)));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(dialog.minimumSize(), dialog.size());
    QCOMPARE(dialog.maximumSize(), dialog.size());

    const Qt::WindowFlags flags = dialog.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // a window of its own, with a taskbar entry
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QVERIFY(!dialog.windowIcon().isNull());
    // 32 by 32 has to be there exactly, along with at least one other size.
    QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(dialog.windowIcon().availableSizes().size() >= 2);

    ShowActive(dialog);
    // Uses the area left free by panels, and the frame with its title bar, since it is the whole
    // window that is centred.
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    const QPoint centre = dialog.frameGeometry().center();
    // manhattanLength() adds the two distances, so the tolerance of 2 pixels covers both
    // directions together. It leaves room for the rounding of integer centres.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("centre (%1, %2), screen centre (%3, %4)").arg(centre.x()).arg(centre.y()).arg(screenCentre.x()).arg(screenCentre.y())));
}

void DialogTest::usesTheDialogFont()
{
    // The test fonts have no "MS UI Gothic"; IPAPGothic stands in for it,
    // under whichever of its names the locale gives it.
    QStringList ipaPGothic;
    for (const std::string& name : InstalledFamilyNames("IPAPGothic"))
        ipaPGothic << QString::fromStdString(name);
    // Makes sure the lookup found the names, so that a failure below is the dialog's and not the
    // font setup's.
    QVERIFY(ipaPGothic.contains(QStringLiteral("IPA Pゴシック")));
    CFontImageDlg dialog;
    QVERIFY2(ipaPGothic.contains(dialog.font().family()), qPrintable(dialog.font().family()));
    QCOMPARE(dialog.font().pointSize(), 9);
    // font().family() is the name asked for, while QFontInfo tells the face Qt really uses; the
    // two differ when a font is replaced.
    QVERIFY2(ipaPGothic.contains(QFontInfo(dialog.font()).family()), qPrintable(QFontInfo(dialog.font()).family()));
    QCOMPARE(Control<QWidget>(dialog, "IDC_GENERATE")->font().family(), dialog.font().family());
    // The template's size in its font's dialog units, the same in every locale.
    QCOMPARE(dialog.size(), QSize(431, 306));
}

void DialogTest::dialogFontFamily_data()
{
    QTest::addColumn<QStringList>("installed"); // as Qt names them
    QTest::addColumn<QStringList>("aliases"); // other names of those families, as pairs: name, alias
    QTest::addColumn<QString>("chosen");

    // Two pairs of name and alias, in the form that namesOf in dialogFontFamily reads.
    const QStringList ipaNames { "IPAPGothic", "IPA Pゴシック", "IPAexGothic", "IPAexゴシック" };
    QTest::newRow("MS UI Gothic itself") << QStringList { "IPAPGothic", "MS UI Gothic" } << QStringList() << "MS UI Gothic";
    QTest::newRow("in any case") << QStringList { "ms ui gothic" } << QStringList() << "MS UI Gothic";
    // In this row and the next the preferred face stands after Noto in the list, so the choice
    // must follow the preference and not the order of installation.
    QTest::newRow("IPAPGothic before Noto") << QStringList { "Noto Sans CJK JP", "IPAPGothic", "VL PGothic" } << QStringList() << "IPAPGothic";
    QTest::newRow("VL PGothic before Noto") << QStringList { "Noto Sans CJK JP", "VL PGothic" } << QStringList() << "VL PGothic";
    QTest::newRow("Noto Sans CJK JP") << QStringList { "DejaVu Sans", "Noto Sans CJK JP" } << QStringList() << "Noto Sans CJK JP";
    QTest::newRow("MS PGothic is no stand-in") << QStringList { "MS PGothic", "IPAexGothic" } << QStringList() << "IPAexGothic";
    // A Japanese desktop names the IPA faces in Japanese.
    QTest::newRow("IPAPGothic by its Japanese name") << QStringList { "Noto Sans CJK JP", "IPA Pゴシック", "IPAexゴシック" } << ipaNames << "IPA Pゴシック";
    QTest::newRow("MS UI Gothic by another name") << QStringList { "IPA Pゴシック", "ＭＳ ＵＩ ゴシック" }
                                                  << (QStringList { "MS UI Gothic", "ＭＳ ＵＩ ゴシック" } + ipaNames) << "ＭＳ ＵＩ ゴシック";
    // None of them: fontconfig's closest face for "MS UI Gothic" in Japanese,
    // among the test fonts, by the name Qt gives it.
    QTest::newRow("none of them") << QStringList { "DejaVu Sans", "IPAGothic" } << QStringList { "IPAゴシック", "IPAGothic" } << "IPAGothic";
}

void DialogTest::dialogFontFamily()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, aliases);
    QFETCH(QString, chosen);
    // Plays the part of the system's name lookup. With ipaNames, asking for "IPAPGothic" gives
    // "IPA Pゴシック"; a family without a pair gives an empty list.
    const auto namesOf = [&](const std::string& family) {
        std::vector<std::string> names;
        // Steps by two, and the i + 1 test keeps the alias of the last pair within the list.
        for (qsizetype i = 0; i + 1 < aliases.size(); i += 2) {
            if (aliases.at(i) == QString::fromStdString(family))
                names.push_back(aliases.at(i + 1).toStdString());
        }
        return names;
    };
    // The installed fonts and the lookup are both passed in, so a row can describe a desktop other
    // than the one the test runs on.
    QCOMPARE(MainDialogFontFamily(installed, namesOf), chosen);
}

// The rows give a * b / c, rounded to the nearest whole number.
void DialogTest::dialogUnitsRoundAsMulDiv_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");

    QTest::newRow("exact") << 8 << 7 << 4 << 14;
    // 21 / 4 is 5.25 and becomes 5.
    QTest::newRow("a quarter down") << 3 << 7 << 4 << 5;
    // 14 / 4 is 3.5 and becomes 4.
    QTest::newRow("a half up") << 2 << 7 << 4 << 4;
    // 3 / 4 is 0.75, which plain integer division would make 0.
    QTest::newRow("three quarters up") << 1 << 3 << 4 << 1;
    // -14 / 4 is -3.5 and becomes -4; adding half the divisor without regard to the sign would
    // give -3.
    QTest::newRow("a negative half away from zero") << -2 << 7 << 4 << -4;
    // A divisor of 0 is answered with -1 and must not be divided by.
    QTest::newRow("by zero") << 5 << 7 << 0 << -1;
}

void DialogTest::dialogUnitsRoundAsMulDiv()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    QCOMPARE(CDialogUnits::MulDiv(a, b, c), result);
}

void DialogTest::controlTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("idName");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<bool>("tabStop");

    struct Row {
        const char* idName;
        // The labels and group boxes share the id -1 and the name IDC_STATIC, so a row can't be
        // found by either; its index decides.
        int id;
        const char* kind;
        const char* caption;
        // Left, top, width and height in dialog units, not pixels.
        QRect units;
        bool tabStop;
    };
    // The order has to be that of the dialog's controls, as the position in this table becomes the
    // index. A control added in the middle of the dialog needs its row at the same place.
    const Row rows[] = {
        { "IDCANCEL", 2, "push button", "閉じる", { 7, 167, 50, 14 }, true },
        { "IDC_STATIC", -1, "label", "変換する文：", { 7, 7, 36, 8 }, false },
        { "IDC_SOURCE_TEXT", 1000, "edit box", "", { 7, 15, 83, 39 }, true },
        { "IDC_STATIC", -1, "label", "プレビュー：", { 7, 80, 30, 8 }, false },
        { "IDC_PREVIEW", 1001, "black frame", "", { 7, 88, 232, 52 }, false },
        { "IDC_GENERATE", 1002, "push button", "↓生成↓", { 23, 61, 50, 14 }, true },
        { "IDC_STATIC", -1, "group box", "オプション", { 97, 7, 142, 69 }, false },
        { "IDC_STATIC", -1, "label", "色：", { 103, 19, 11, 8 }, false },
        { "IDC_STATIC", -1, "label", "非変換文字のフォント：", { 160, 19, 63, 8 }, false },
        { "IDC_STATIC", -1, "label", "文字色", { 104, 31, 22, 8 }, false },
        { "IDC_STATIC", -1, "label", "背景色", { 104, 46, 22, 8 }, false },
        { "IDC_TEXT_COLOR", 1003, "push button", "...", { 145, 28, 9, 11 }, true },
        { "IDC_BACK_COLOR", 1004, "push button", "...", { 145, 43, 9, 11 }, true },
        { "IDC_TEXT_SWATCH", 1005, "white frame", "", { 127, 29, 15, 10 }, false },
        { "IDC_BACK_SWATCH", 1006, "white frame", "", { 127, 44, 15, 10 }, false },
        { "IDC_RESET_DEFAULTS", 1007, "push button", "既定値に戻す", { 104, 58, 50, 14 }, true },
        { "IDC_SAVE", 1010, "push button", "保存", { 7, 147, 50, 14 }, true },
        { "IDC_STATIC", -1, "group box", "保存オプション", { 69, 144, 170, 37 }, false },
        { "IDC_STATIC", -1, "label", "ファイル形式：", { 84, 160, 38, 8 }, false },
        { "IDC_FORMAT_PNG", 1011, "radio button", "PNG形式", { 128, 160, 39, 10 }, false },
        { "IDC_FORMAT_BMP", 1012, "radio button", "BMP形式", { 179, 160, 39, 10 }, false },
        { "IDC_FALLBACK_FONT", 1013, "combo box", "", { 164, 28, 68, 153 }, true },
        { "IDC_BOLD", 1014, "check box", "太字", { 168, 44, 25, 10 }, true },
    };
    for (int index = 0; index < int(std::size(rows)); ++index) {
        const Row& row = rows[index];
        // The leading number keeps the row names distinct where IDC_STATIC repeats.
        QTest::addRow("%d %s", index + 1, row.idName)
            << index << QString::fromLatin1(row.idName) << row.id << QString::fromLatin1(row.kind) << QString::fromUtf8(row.caption)
            << row.units << row.tabStop;
    }
}

void DialogTest::controlTable()
{
    QFETCH(int, index);
    QFETCH(QString, idName);
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, units);
    QFETCH(bool, tabStop);

    CFontImageDlg dialog;
    const QList<QWidget*> controls = TemplateControls(dialog);
    // Must equal the number of rows in controlTable_data, and has to hold before at(index), which
    // needs a valid position.
    QCOMPARE(controls.size(), 23);
    QWidget* control = controls.at(index);

    QCOMPARE(control->objectName(), idName);
    QCOMPARE(control->property("controlId").toInt(), id);
    // This holds for the radio buttons too: the dialog is their parent, not the group box drawn
    // round them, so geometry() below is in the dialog's coordinates.
    QCOMPARE(control->parentWidget(), &dialog);
    QVERIFY(control->isVisibleTo(&dialog));

    // Stays empty for the kinds that show no caption, whose rows have an empty one.
    QString text;
    if (kind == QLatin1String("push button")) {
        auto* button = qobject_cast<QPushButton*>(control);
        QVERIFY(button);
        // QDialog makes push buttons automatic defaults, and Enter in another control would then
        // press one. The keys test counts on this being off.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
        text = button->text();
    } else if (kind == QLatin1String("label")) {
        QVERIFY(qobject_cast<QLabel*>(control));
        QVERIFY(static_cast<QLabel*>(control)->alignment() & Qt::AlignLeft);
        text = static_cast<QLabel*>(control)->text();
    } else if (kind == QLatin1String("edit box")) {
        QVERIFY(qobject_cast<CSourceTextEdit*>(control));
    } else if (kind == QLatin1String("black frame")) {
        QVERIFY(qobject_cast<CPreviewFrame*>(control));
    } else if (kind == QLatin1String("white frame")) {
        QVERIFY(qobject_cast<CColorSwatch*>(control));
    } else if (kind == QLatin1String("group box")) {
        QVERIFY(qobject_cast<QGroupBox*>(control));
        text = static_cast<QGroupBox*>(control)->title();
    } else if (kind == QLatin1String("radio button")) {
        QVERIFY(qobject_cast<QRadioButton*>(control));
        text = static_cast<QRadioButton*>(control)->text();
    } else if (kind == QLatin1String("combo box")) {
        QVERIFY(qobject_cast<QComboBox*>(control));
        QVERIFY(!static_cast<QComboBox*>(control)->isEditable());
    } else if (kind == QLatin1String("check box")) {
        QVERIFY(qobject_cast<QCheckBox*>(control));
        text = static_cast<QCheckBox*>(control)->text();
    } else {
        // Catches a misspelt kind in the table, which would otherwise go through without a check
        // of its class.
        QFAIL("unknown kind");
    }
    QCOMPARE(text, caption);

    const BaseUnits base(dialog.font());
    // With a base of 7 by 13 pixels the close button, 7, 167, 50, 14 in units, is expected at 12,
    // 271 with a size of 88 by 23.
    QRect expected(base.X(units.x()), base.Y(units.y()), base.X(units.width()), base.Y(units.height()));
    if (kind == QLatin1String("combo box"))
        expected.setHeight(control->sizeHint().height()); // the template's height holds the opened list
    // A label may be wider than the template says, when its caption would not fit in the
    // template's width.
    if (kind == QLatin1String("label"))
        expected.setWidth(std::max(expected.width(), QFontMetrics(control->font()).horizontalAdvance(caption)));
    QCOMPARE(control->geometry(), expected);

    QCOMPARE(bool(control->focusPolicy() & Qt::TabFocus), tabStop);
}

void DialogTest::focusStartsOnCloseAndTabFollowsTheTemplate()
{
    CFontImageDlg dialog;
    ShowActive(dialog);
    // Begins and ends with the close button, so nine presses make a full round. The radio buttons
    // are missing because Tab does not stop at them.
    const QStringList forward { "IDCANCEL", "IDC_SOURCE_TEXT", "IDC_GENERATE", "IDC_TEXT_COLOR", "IDC_BACK_COLOR",
        "IDC_RESET_DEFAULTS", "IDC_SAVE", "IDC_FALLBACK_FONT", "IDC_BOLD", "IDCANCEL" };
    QStringList visited { QApplication::focusWidget()->objectName() };
    for (int i = 1; i < forward.size(); ++i) {
        // The key goes to whichever control has the focus now, so a wrong step shows up in the
        // list of visited names.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, forward);

    QStringList backward { QApplication::focusWidget()->objectName() };
    for (int i = 1; i < forward.size(); ++i) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the test sends it in
        // that form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << QApplication::focusWidget()->objectName();
    }
    // Turned round so that both directions are compared with the same list.
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, forward);
}

void DialogTest::radioButtonsAreOneGroupMovedByArrows()
{
    CFontImageDlg dialog;
    ShowActive(dialog);
    auto* png = Control<QRadioButton>(dialog, "IDC_FORMAT_PNG");
    auto* bmp = Control<QRadioButton>(dialog, "IDC_FORMAT_BMP");

    // A click gives a radio button the focus although Tab doesn't stop there.
    QTest::mouseClick(bmp, Qt::LeftButton);
    QVERIFY(bmp->isChecked());
    QVERIFY(!png->isChecked());
    QCOMPARE(QApplication::focusWidget(), bmp);

    // An arrow key moves the focus and the check mark together, so both are tested after it.
    QTest::keyClick(bmp, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), png);
    QVERIFY(png->isChecked());
    QVERIFY(!bmp->isChecked());

    QTest::keyClick(png, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), bmp);
    QVERIFY(bmp->isChecked());
}

void DialogTest::tabCycleFromEveryControl_data()
{
    QTest::addColumn<QString>("from"); // the focused control; the radio buttons get it by a click
    QTest::addColumn<QString>("next"); // where Tab goes
    QTest::addColumn<QString>("previous"); // where Shift+Tab goes

    // The first row and the last close the circle: Shift+Tab on the close button goes to 太字, and
    // Tab on 太字 comes back.
    QTest::newRow("閉じる") << "IDCANCEL" << "IDC_SOURCE_TEXT" << "IDC_BOLD";
    QTest::newRow("the edit box") << "IDC_SOURCE_TEXT" << "IDC_GENERATE" << "IDCANCEL";
    QTest::newRow("↓生成↓") << "IDC_GENERATE" << "IDC_TEXT_COLOR" << "IDC_SOURCE_TEXT";
    QTest::newRow("text colour") << "IDC_TEXT_COLOR" << "IDC_BACK_COLOR" << "IDC_GENERATE";
    QTest::newRow("background colour") << "IDC_BACK_COLOR" << "IDC_RESET_DEFAULTS" << "IDC_TEXT_COLOR";
    QTest::newRow("既定値に戻す") << "IDC_RESET_DEFAULTS" << "IDC_SAVE" << "IDC_BACK_COLOR";
    QTest::newRow("保存") << "IDC_SAVE" << "IDC_FALLBACK_FONT" << "IDC_RESET_DEFAULTS";
    // The radio buttons are no tab stops, but Tab goes on from them in template order.
    QTest::newRow("PNG形式") << "IDC_FORMAT_PNG" << "IDC_FALLBACK_FONT" << "IDC_SAVE";
    QTest::newRow("BMP形式") << "IDC_FORMAT_BMP" << "IDC_FALLBACK_FONT" << "IDC_SAVE";
    QTest::newRow("the font list") << "IDC_FALLBACK_FONT" << "IDC_BOLD" << "IDC_SAVE";
    QTest::newRow("太字") << "IDC_BOLD" << "IDCANCEL" << "IDC_FALLBACK_FONT";
}

void DialogTest::tabCycleFromEveryControl()
{
    QFETCH(QString, from);
    QFETCH(QString, next);
    QFETCH(QString, previous);

    for (const bool forward : { true, false }) {
        // A new dialog for each direction, so that the second key starts from the same state as
        // the first.
        CFontImageDlg dialog;
        ShowActive(dialog);
        QWidget* start = Control<QWidget>(dialog, from.toLatin1().constData());
        if (qobject_cast<QRadioButton*>(start)) {
            // A radio button's focus has passed through the other one first.
            auto* other = Control<QRadioButton>(dialog, from == QLatin1String("IDC_FORMAT_PNG") ? "IDC_FORMAT_BMP" : "IDC_FORMAT_PNG");
            // PNG is checked from the start, so clicking BMP first makes the click on PNG a real
            // change of both check and focus.
            QTest::mouseClick(other, Qt::LeftButton);
            QTest::mouseClick(start, Qt::LeftButton);
        } else {
            // Focus is set directly because a click would press the button and could open a
            // dialog.
            start->setFocus(Qt::OtherFocusReason);
        }
        QCOMPARE(QApplication::focusWidget(), start);
        if (forward)
            QTest::keyClick(start, Qt::Key_Tab);
        else
            QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), forward ? next : previous);
    }
}

void DialogTest::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("opens"); // the modal dialog's class, or a message's text
    QTest::addColumn<QString>("text"); // the edit box's text afterwards

    // Rows with this value expect no modal dialog to open.
    const QString none;
    const QString colorDialog = QStringLiteral("QColorDialog");
    // Taken from the program's own messages, so these rows follow a change of the wording.
    const QString noText = QString::fromUtf8(kMessageNoSourceText);
    const QString noPicture = QString::fromUtf8(kMessageNoPicture);

    // Enter presses the focused push button...
    QTest::newRow("Enter on 閉じる") << "IDCANCEL" << int(Qt::Key_Return) << true << none << "";
    QTest::newRow("keypad Enter on 閉じる") << "IDCANCEL" << int(Qt::Key_Enter) << true << none << "";
    // The edit box is empty in these rows, so generating ends in the message that there is no
    // text.
    QTest::newRow("Enter on ↓生成↓") << "IDC_GENERATE" << int(Qt::Key_Return) << false << noText << "";
    QTest::newRow("Enter on text colour") << "IDC_TEXT_COLOR" << int(Qt::Key_Return) << false << colorDialog << "";
    QTest::newRow("Enter on background colour") << "IDC_BACK_COLOR" << int(Qt::Key_Return) << false << colorDialog << "";
    QTest::newRow("Enter on 既定値に戻す") << "IDC_RESET_DEFAULTS" << int(Qt::Key_Return) << false << none << "";
    QTest::newRow("Enter on 保存") << "IDC_SAVE" << int(Qt::Key_Return) << false << noPicture << "";
    QTest::newRow("Space on 保存") << "IDC_SAVE" << int(Qt::Key_Space) << false << noPicture << "";
    // ...breaks the line in the edit box...
    QTest::newRow("Enter in the edit box") << "IDC_SOURCE_TEXT" << int(Qt::Key_Return) << false << none << "\n";
    // ...and does nothing anywhere else.
    QTest::newRow("Enter on the font list") << "IDC_FALLBACK_FONT" << int(Qt::Key_Return) << false << none << "";
    QTest::newRow("Enter on 太字") << "IDC_BOLD" << int(Qt::Key_Return) << false << none << "";
    QTest::newRow("Enter on PNG形式") << "IDC_FORMAT_PNG" << int(Qt::Key_Return) << false << none << "";
    QTest::newRow("Enter on BMP形式") << "IDC_FORMAT_BMP" << int(Qt::Key_Return) << false << none << "";
    // Escape ends the dialog wherever the focus is.
    QTest::newRow("Escape on 閉じる") << "IDCANCEL" << int(Qt::Key_Escape) << true << none << "";
    QTest::newRow("Escape on ↓生成↓") << "IDC_GENERATE" << int(Qt::Key_Escape) << true << none << "";
    QTest::newRow("Escape in the edit box") << "IDC_SOURCE_TEXT" << int(Qt::Key_Escape) << true << none << "";
    QTest::newRow("Escape on the font list") << "IDC_FALLBACK_FONT" << int(Qt::Key_Escape) << true << none << "";
    QTest::newRow("Escape on 太字") << "IDC_BOLD" << int(Qt::Key_Escape) << true << none << "";
    QTest::newRow("Escape on PNG形式") << "IDC_FORMAT_PNG" << int(Qt::Key_Escape) << true << none << "";
}

void DialogTest::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(QString, opens);
    QFETCH(QString, text);

    CFontImageDlg dialog;
    ShowActive(dialog);
    QWidget* target = Control<QWidget>(dialog, focus.toLatin1().constData());
    target->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    QList<QSignalSpy*> clicks;
    QStringList buttonNames;
    // Collected before the key is pressed, so that the buttons of a dialog it opens are not
    // counted.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        // The spies live on the heap because a QSignalSpy cannot be copied into a list; they are
        // deleted at the end.
        clicks << new QSignalSpy(button, &QPushButton::clicked);
        buttonNames << button->objectName();
    }
    QSignalSpy finished(&dialog, &QDialog::finished);

    CModalDriver driver;
    QList<MessageSeen> messages;
    QString opened;
    // Where the row expects nothing, no handler is queued, so a dialog that does open is listed by
    // Unexpected().
    if (!opens.isEmpty()) {
        driver.Expect([&](QWidget* modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            // A message box is known by its text; for other dialogs the class name is enough.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                opened = box->text();
            // Whatever opens is cancelled, which is why the text colour has to be the same
            // afterwards.
            static_cast<QDialog*>(modal)->reject();
        });
    }
    const Color textColor = dialog.TextColor();
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    QCOMPARE(opened, opens);
    QCOMPARE(!dialog.isVisible(), closes);
    // Counting the signal also catches a dialog that would end twice for one key.
    QCOMPARE(finished.count(), closes ? 1 : 0);
    if (closes)
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->toPlainText(), text);
    QCOMPARE(dialog.TextColor(), textColor);
    QVERIFY(!Control<QCheckBox>(dialog, "IDC_BOLD")->isChecked());
    QVERIFY(Control<QRadioButton>(dialog, "IDC_FORMAT_PNG")->isChecked());

    // Enter and Space count as a click on the focused push button. Escape does not, even on the
    // close button: it ends the dialog without a click.
    const bool pressesButton = qobject_cast<QPushButton*>(target) && key != Qt::Key_Escape;
    for (int i = 0; i < clicks.size(); ++i) {
        // The focused button has to be clicked exactly once and the others not at all, so a key
        // that reaches a default button as well is caught.
        const int expected = pressesButton && buttonNames[i] == focus ? 1 : 0;
        QVERIFY2(clicks[i]->count() == expected, qPrintable(buttonNames[i]));
    }
    qDeleteAll(clicks);
}

void DialogTest::closeBoxEndsTheDialogWithAPicture()
{
    CFontImageDlg dialog;
    ShowActive(dialog);
    // No handler is queued here, so a question on closing would be found in Unexpected().
    CModalDriver driver;
    TypeText(Control<QWidget>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ABC"));
    dialog.OnGenerate();
    QVERIFY(!dialog.Canvas().IsNull());

    // close() gives false when the window refuses to close.
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(driver.Unexpected(), QStringList()); // nothing asked on the way out
}

void DialogTest::dataExchangeGivesShiftJisWithCrLf()
{
    CFontImageDlg dialog;
    QWidget* edit = Control<QWidget>(dialog, "IDC_SOURCE_TEXT");
    TypeText(edit, QStringLiteral("ぽえ"));
    // A single Return in the edit box becomes the two bytes CR LF in the result below.
    QTest::keyClick(edit, Qt::Key_Return);
    TypeText(edit, QStringLiteral("ｶﾞA漢"));
    QVERIFY(dialog.UpdateData(true));
    // The literal is split before the A because a hexadecimal escape takes in as many digits as
    // follow, so \xDE and A would be read as one number. The half-width ｶ and ﾞ stay two separate
    // bytes, B6 and DE.
    QCOMPARE(dialog.SourceText(), std::string("\x82\xDB\x82\xA6\r\n\xB6\xDE" "A\x8A\xBF"));
}

void DialogTest::dataExchangeSaysWhenTheTextIsTooLong_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // The limit is 128 bytes of Shift-JIS with 2 bytes for a line break. 64 kanji make 128, and 63
    // with a line break make 126 + 2 = 128, so both just fit.
    QTest::newRow("128 bytes") << QString(64, QChar(u'字')) << true;
    QTest::newRow("126 bytes and a line break") << QString(63, QChar(u'字')) + u'\n' << true;
    QTest::newRow("129 bytes") << QString(64, QChar(u'字')) + u'A' << false;
    // 126 + 1 + 2 = 129: one byte over, and that only because the line break counts as two.
    QTest::newRow("127 bytes and a line break") << QString(63, QChar(u'字')) + QStringLiteral("A\n") << false;
}

void DialogTest::dataExchangeSaysWhenTheTextIsTooLong()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    CFontImageDlg dialog;
    // Typing and pasting cannot get past the limit; setting the text can.
    Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(text);
    CModalDriver driver;
    QList<MessageSeen> messages;
    if (!accepted)
        driver.Expect(AnswerMessage(&messages));

    // The result tells the caller whether the text was within the limit; a refusal comes with the
    // message checked below.
    QCOMPARE(dialog.UpdateData(true), accepted);
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    // The text is taken even when it is too long.
    QCOMPARE(dialog.SourceText(), Sjis(text));
    if (!accepted) {
        // One refusal must give one message, and messages[0] may be read only after this check.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Please enter no more than 128 characters."));
        QCOMPARE(messages[0].icon, QMessageBox::Warning);
        QCOMPARE(messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(messages[0].parent, &dialog);
        // The title is the name of the running executable without its suffix, so it is worked out
        // here instead of written down.
        QCOMPARE(messages[0].title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    }
}

QTEST_MAIN(DialogTest)
#include "DialogTest.moc"
