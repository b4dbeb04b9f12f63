/*
 * Tests the text and background colours of CFontImageDlg: the choosers, the swatches, the reset
 * button and the custom colours. AnswerChooser makes a handler that notes how a QColorDialog
 * opened and then confirms or cancels it; the tests queue such handlers on a CModalDriver before
 * pressing a button. SwatchShows and PreviewShowsCanvas then compare drawn pixels and give an
 * empty string for a match. initTestCase puts red custom colours into a settings file under the
 * test's own HOME, and the last test relies on them to show that the file is neither read nor
 * written.
 */
#include "app/ColorSwatch.h"
#include "app/FontImageDlg.h"
#include "app/PreviewFrame.h"
#include "app/SessionOnlySettings.h"
#include "support/AppTestSupport.h"
#include "support/WindowTestCase.h"
#include "tests/support/Colors.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// What the colour dialog showed when it opened, and what the test did with it.
struct ChooserSeen {
    // The chooser's colour before the handler touches it, so it shows what the dialog passed in.
    QColor preselected;
    bool nonNative { false };
    QWidget* parent { nullptr };
};

// Cancels when choose is empty. The handler copies its arguments, but seen is a pointer, so what
// it points to has to live until the chooser has closed.
CModalDriver::Handler AnswerChooser(ChooserSeen* seen, std::optional<QColor> choose, std::function<void(QColorDialog*)> before = {})
{
    return [=](QWidget* modal) {
        auto* chooser = qobject_cast<QColorDialog*>(modal);
        // Another kind of dialog is closed and *seen keeps its defaults, so the caller's checks
        // fail instead of the test hanging.
        if (!chooser) {
            modal->close();
            return;
        }
        // Read before the hook and setCurrentColor below, which would both replace the colour it
        // opened on.
        seen->preselected = chooser->currentColor();
        seen->nonNative = chooser->testOption(QColorDialog::DontUseNativeDialog);
        seen->parent = chooser->parentWidget();
        if (before)
            before(chooser);
        if (choose) {
            chooser->setCurrentColor(*choose);
            chooser->accept();
        } else {
            chooser->reject();
        }
    };
}

// The swatch as drawn: a one-pixel white outline around the colour.
QString SwatchShows(const CColorSwatch& swatch, QRgb color)
{
    // grab() is not const, hence the cast; drawing leaves the swatch's colour as it was.
    const QImage image = const_cast<CColorSwatch&>(swatch).grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool outline = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
            const QRgb want = outline ? qRgb(255, 255, 255) : color;
            // Alpha is forced to opaque on both sides, so just red, green and blue are compared.
            // The first pixel that differs is reported with its place and colour.
            if ((image.pixel(x, y) | 0xFF000000) != (want | 0xFF000000))
                return QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(image.pixel(x, y) & 0xFFFFFF, 6, 16, QChar(u'0'));
        }
    }
    return {};
}

} // namespace

// Leaves HOME as it found it (CWindowTestCase), custom colours included.
class ColorOptionsTest : public test::CWindowTestCase {
    Q_OBJECT
private slots:
    void initTestCase();

    void choosers_data();
    void choosers();
    void chooserOpensOnTheCurrentColour();
    void resetRepaintsOnlyTheSwatches();
    void customColoursAreSharedAndNeverStored();

};

void ColorOptionsTest::initTestCase()
{
    // Guards the write below: unless HOME and the configuration folder lie in the test's
    // directory, the run stops before a real settings file is touched.
    const QString home = qEnvironmentVariable("HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY2(home.startsWith(QStringLiteral(KANAPIX_APP_TEST_DIR)), "HOME must be the test's own");
    QVERIFY2(config.startsWith(home), "XDG_CONFIG_HOME must be the test's own");
    // Custom colours another Qt program stored where Qt keeps them.
    QDir().mkpath(config);
    {
        // The block ends the life of the QSettings object, whose destructor writes the file; the
        // existence check after it depends on that.
        QSettings other(config + QStringLiteral("/QtProject.conf"), QSettings::IniFormat);
        for (int i = 0; i < 16; ++i)
            other.setValue(QStringLiteral("Qt/customColors/%1").arg(i), QColor(Qt::red).rgba());
    }
    QVERIFY(QFile::exists(config + QStringLiteral("/QtProject.conf")));
    // Nothing is read (see customColoursAreSharedAndNeverStored) or written.
    StartWindowTests();
}

void ColorOptionsTest::choosers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("text"); // the text colour's row, else the background's
    QTest::addColumn<bool>("confirm");

    QTest::newRow("text colour chosen") << "IDC_TEXT_COLOR" << true << true;
    QTest::newRow("text colour cancelled") << "IDC_TEXT_COLOR" << true << false;
    QTest::newRow("background colour chosen") << "IDC_BACK_COLOR" << false << true;
    QTest::newRow("background colour cancelled") << "IDC_BACK_COLOR" << false << false;
}

void ColorOptionsTest::choosers()
{
    QFETCH(QString, button);
    QFETCH(bool, text);
    QFETCH(bool, confirm);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん。"));
    // Makes a picture first, so that there is something a colour change could wrongly alter.
    dialog.OnGenerate();
    const CDibCanvas picture = dialog.Canvas();
    const auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    auto* textSwatch = Control<CColorSwatch>(dialog, "IDC_TEXT_SWATCH");
    auto* backSwatch = Control<CColorSwatch>(dialog, "IDC_BACK_SWATCH");

    const QColor chosen(0x12, 0x9A, 0xE4);
    ChooserSeen seen;
    // The rows that cancel pass no colour, and the handler then rejects the chooser.
    driver.Expect(AnswerChooser(&seen, confirm ? std::optional<QColor>(chosen) : std::nullopt));
    QTest::mouseClick(Control<QPushButton>(dialog, button.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());

    // The dialog starts with black on white, so this also tells whether the button opened the
    // chooser of its own row.
    QCOMPARE(seen.preselected, text ? QColor(Qt::black) : QColor(Qt::white));
    QVERIFY(seen.nonNative);
    QCOMPARE(seen.parent, &dialog);

    const Color chosenColor = MakeColor(0x12, 0x9A, 0xE4);
    // At most one of the two changes. For "text colour chosen" textColor is 129AE4 and backColor
    // stays white; for the cancelled rows both keep their defaults.
    const Color textColor = text && confirm ? chosenColor : kBlack;
    const Color backColor = !text && confirm ? chosenColor : kWhite;
    QCOMPARE(dialog.TextColor(), textColor);
    QCOMPARE(dialog.BackColor(), backColor);
    QCOMPARE(SwatchShows(*textSwatch, qRgb(RedOf(textColor), GreenOf(textColor), BlueOf(textColor))), QString());
    QCOMPARE(SwatchShows(*backSwatch, qRgb(RedOf(backColor), GreenOf(backColor), BlueOf(backColor))), QString());
    // The picture and the preview keep the colours they were made with.
    QCOMPARE(PreviewShowsCanvas(*preview, RenderPreview(*preview), picture), QString());
}

void ColorOptionsTest::chooserOpensOnTheCurrentColour()
{
    // Opening a chooser and pressing OK keeps the colour: it opens on the
    // row's current colour, not on the default.
    CFontImageDlg dialog;
    CModalDriver driver;
    // One record for each chooser, filled in the order in which the handlers are queued and the
    // choosers open.
    ChooserSeen first, second, third, fourth;
    const QColor red(Qt::red), navy(0, 0, 128);
    driver.Expect(AnswerChooser(&first, red));
    driver.Expect(AnswerChooser(&second, std::nullopt));
    driver.Expect(AnswerChooser(&third, navy));
    driver.Expect(AnswerChooser(&fourth, std::nullopt));

    dialog.OnTextColor();
    QCOMPARE(dialog.TextColor(), MakeColor(255, 0, 0));
    dialog.OnTextColor();
    // The second chooser has to open on the red that the first one set; it is then cancelled,
    // which must keep that red.
    QCOMPARE(second.preselected, red);
    QCOMPARE(dialog.TextColor(), MakeColor(255, 0, 0));

    dialog.OnBackColor();
    QCOMPARE(dialog.BackColor(), MakeColor(0, 0, 128));
    dialog.OnBackColor();
    QCOMPARE(fourth.preselected, navy);
    QCOMPARE(driver.Pending(), 0);

    // Confirming without a change keeps the colour too.
    driver.Expect([](QWidget* modal) { static_cast<QColorDialog*>(modal)->accept(); });
    dialog.OnTextColor();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(dialog.TextColor(), MakeColor(255, 0, 0));
}

void ColorOptionsTest::resetRepaintsOnlyTheSwatches()
{
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CModalDriver driver;
    ChooserSeen seen;
    // Both handlers share one record, because this test needs the answers and not what was seen.
    driver.Expect(AnswerChooser(&seen, QColor(Qt::yellow)));
    driver.Expect(AnswerChooser(&seen, QColor(Qt::darkGreen)));
    dialog.OnTextColor();
    dialog.OnBackColor();
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ABC"));
    dialog.OnGenerate();
    const CDibCanvas picture = dialog.Canvas();
    // Qt::darkGreen is 0, 128, 0. A corner pixel of that colour shows that the picture was made
    // with the chosen background, so that its surviving the reset means something.
    QCOMPARE(picture.GetPixel(0, 0), MakeColor(0, 0x80, 0));

    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_RESET_DEFAULTS"), Qt::LeftButton);
    QCOMPARE(dialog.TextColor(), kBlack);
    QCOMPARE(dialog.BackColor(), kWhite);
    QCOMPARE(SwatchShows(*Control<CColorSwatch>(dialog, "IDC_TEXT_SWATCH"), qRgb(0, 0, 0)), QString());
    QCOMPARE(SwatchShows(*Control<CColorSwatch>(dialog, "IDC_BACK_SWATCH"), qRgb(255, 255, 255)), QString());
    // Everything else stays: the text, the picture and its preview.
    QCOMPARE(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->toPlainText(), QStringLiteral("ABC"));
    const auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    // The preview is compared with the picture saved before the reset and then with the dialog's
    // present one, so neither can have changed.
    QCOMPARE(PreviewShowsCanvas(*preview, RenderPreview(*preview), picture), QString());
    QCOMPARE(PreviewShowsCanvas(*preview, RenderPreview(*preview), dialog.Canvas()), QString());
}

void ColorOptionsTest::customColoursAreSharedAndNeverStored()
{
    // Every start offers 16 white custom colours: the stored red ones were not read.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QCOMPARE(QColorDialog::customColor(i), QColor(Qt::white));

    CFontImageDlg dialog;
    CModalDriver driver;
    ChooserSeen seen;
    const QColor orange(255, 128, 0);
    // Defined in the text colour's chooser with its "Add to Custom Colors" button...
    driver.Expect(AnswerChooser(&seen, std::nullopt, [&](QColorDialog* chooser) {
        chooser->setCurrentColor(orange);
        // Qt's own chooser gives no direct access to this button, so it is found by its English
        // caption. AnswerChooser rejects the dialog afterwards, so the custom colour is kept while
        // the text colour stays black.
        for (QPushButton* button : chooser->findChildren<QPushButton*>()) {
            if (button->text().contains(QStringLiteral("Custom"), Qt::CaseInsensitive))
                button->click();
        }
    }));
    dialog.OnTextColor();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(dialog.TextColor(), kBlack);

    // ...it is offered by the background colour's chooser.
    QColor offered;
    // Read while the second chooser is open. The first colour added takes slot 0.
    driver.Expect(AnswerChooser(&seen, std::nullopt, [&](QColorDialog*) { offered = QColorDialog::customColor(0); }));
    dialog.OnBackColor();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(offered, orange);
    // The file stays as the other program left it (checked at the end too).
    QSettings other(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/QtProject.conf"), QSettings::IniFormat);
    // Still the red from initTestCase, though a custom colour was defined in between.
    QCOMPARE(other.value(QStringLiteral("Qt/customColors/0")).toUInt(), QColor(Qt::red).rgba());
}

QTEST_MAIN(ColorOptionsTest)
#include "ColorOptionsTest.moc"
