/*
 * Runs the font image dialog through its own controls and checks what its preview draws against
 * what the generator core makes of the same inputs. For a run of the dialog, the core goes first
 * and keeps the canvas of each message; then the button is clicked with the answers to the message
 * boxes already queued, and messages, sizes and pixels are compared. The other tests render the
 * preview at several pixel ratios, offsets and sizes, and compare it with the canvas or with the
 * colours of the frame. A CModalDriver must exist, with its answers queued, before the action that
 * brings a message up.
 */
#include "app/FontImageDlg.h"
#include "app/PreviewFrame.h"
#include "app/SessionOnlySettings.h"
#include "dialog/Messages.h"
#include "render/picture/Generator.h"
#include "support/AppTestSupport.h"
#include "tests/support/Colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kanapix;
using namespace kanapix::test;

namespace {

// What the core makes of the dialog's inputs, with the canvas as it stood at
// each message.
struct ExpectedRun {
    // The end of the run; its canvas is null when no picture could be made.
    GenerationResult result;
    // One entry per message in the order raised, so entry i belongs to the i-th message box of the
    // dialog.
    std::vector<CDibCanvas> atMessage;
};

// Reads colours, fallback face and bold from the dialog as they stand, so call it after the
// controls are set. The text is passed separately and the dialog's own canvas is not touched.
ExpectedRun Generate(CFontImageDlg& dialog, const QString& text)
{
    GenerationInput input;
    input.sourceText = Sjis(text);
    input.style.textColor = dialog.TextColor();
    input.style.backColor = dialog.BackColor();
    input.style.fallbackFace = Control<QComboBox>(dialog, "IDC_FALLBACK_FONT")->currentText().toStdString();
    input.style.bold = Control<QCheckBox>(dialog, "IDC_BOLD")->isChecked();
    ExpectedRun expected;
    // The canvas is stored during the callback, because the result only tells how it looked at the
    // end of the run.
    expected.result = GeneratePicture(input, [&](GenerationMessage, const CDibCanvas& canvas) { expected.atMessage.push_back(canvas); });
    return expected;
}

// The colours along a line of pixels, each with how many pixels it covers
// in a row.
QList<std::pair<QRgb, int>> Runs(const QList<QRgb>& pixels)
{
    // Only neighbours are merged: A A B A gives (A, 2), (B, 1), (A, 1). An empty line of pixels
    // gives an empty list.
    QList<std::pair<QRgb, int>> runs;
    for (const QRgb pixel : pixels) {
        // The empty check has to come first, since last() needs at least one element.
        if (!runs.isEmpty() && runs.last().first == pixel)
            ++runs.last().second;
        else
            runs.append({ pixel, 1 });
    }
    return runs;
}

} // namespace

class GenerateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void generate_data();
    void generate();
    void failureAfterSuccessLosesThePicture();
    void previewIsCrispAtAnyPixelRatio_data();
    void previewIsCrispAtAnyPixelRatio();
    void previewIsClippedToItsFrame();
    void previewFrameMeetsThePicture_data();
    void previewFrameMeetsThePicture();
};

void GenerateTest::initTestCase()
{
    // A skip here makes Qt Test skip all the test functions, since widths and pixels depend on the
    // installed fonts.
    if (!TestFontsInstalled())
        QSKIP("the IPA fonts and DejaVu Sans are not installed");
    // Has to run before the first dialog is constructed, which happens in the test functions.
    CSessionOnlySettings::Apply();
}

void GenerateTest::generate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("height"); // of the picture; 0: no picture

    const QString tooWide = QString::fromUtf8(kMessageLineTooWide);
    const QString noText = QString::fromUtf8(kMessageNoSourceText);

    // Each line of text adds 24 pixels of height, so one, two and three lines give 24, 48 and 72.
    QTest::newRow("ぽえーん。") << "ぽえーん。" << false << QStringList() << 24;
    QTest::newRow("ABC漢字") << "ABC漢字" << false << QStringList() << 24;
    QTest::newRow("bold ABC漢字") << "ABC漢字" << true << QStringList() << 24;
    QTest::newRow("two lines") << "ぽえーん。\nABC漢字" << false << QStringList() << 48;
    QTest::newRow("three lines") << "あ\nい\nう" << false << QStringList() << 72;
    QTest::newRow("empty") << "" << false << QStringList { noText } << 0;
    QTest::newRow("two line breaks only") << "\n\n" << false << QStringList { noText } << 0;
    QTest::newRow("too wide") << QString(40, QChar(u'W')) << false << QStringList { tooWide } << 0;
    // Too many lines are reported with the same message as a line that is too wide.
    QTest::newRow("four lines") << "a\nb\nc\nd" << false << QStringList { tooWide } << 0;
    // Three breaks make four empty lines: first the limit is reported, then the lack of text. Two
    // breaks make three lines, which is within the limit, so that row expects the second message
    // alone. The order counts, as messages are compared by index.
    QTest::newRow("three line breaks only") << "\n\n\n" << false << QStringList { tooWide, noText } << 0;
}

void GenerateTest::generate()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(QStringList, messages);
    QFETCH(int, height);

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT");
    // Four lines cannot be typed, but text set by the program is not checked.
    edit->setPlainText(text);
    Control<QCheckBox>(dialog, "IDC_BOLD")->setChecked(bold);
    const auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    // Taken after text and bold are set and before the click, so that core and dialog work from
    // the same inputs.
    const ExpectedRun expected = Generate(dialog, text);
    // Also guards the index into atMessage in the loop below.
    QCOMPARE(int(expected.atMessage.size()), messages.size());

    CModalDriver driver;
    QList<MessageSeen> seen;
    // One answer per expected message. Passing the preview makes the answer record what it shows
    // while the box is still up.
    for (int i = 0; i < messages.size(); ++i)
        driver.Expect(AnswerMessage(&seen, preview));
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_GENERATE"), Qt::LeftButton);

    // Nothing pending means every expected message came; nothing unexpected means no further one
    // did. Together with the size check this makes the indexing below valid.
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    QCOMPARE(seen.size(), messages.size());
    // The expected title is the name of the test program without its last suffix.
    const QString applicationName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    for (int i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].text, messages[i]);
        QCOMPARE(seen[i].icon, QMessageBox::Warning);
        QCOMPARE(seen[i].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen[i].title, applicationName);
        QCOMPARE(seen[i].parent, &dialog);
        QVERIFY(seen[i].modality != Qt::NonModal);
        // While the message is up the preview shows the canvas as it stands.
        QCOMPARE(PreviewShowsCanvas(*preview, seen[i].preview, expected.atMessage[i]), QString());
    }

    const QImage after = RenderPreview(*preview);
    if (height == 0) {
        QVERIFY(dialog.Canvas().IsNull());
        QVERIFY(expected.result.canvas.IsNull());
        // The failure fill is white, whatever the background colour.
        QCOMPARE(PreviewShowsFill(*preview, after, qRgb(255, 255, 255)), QString());
        return;
    }
    QVERIFY(!dialog.Canvas().IsNull());
    // The table has no width, as it depends on the glyphs; it is checked against the core alone.
    // The height is checked against both the table and the core.
    QCOMPARE(dialog.PictureWidth(), expected.result.nPictureWidth);
    QCOMPARE(dialog.PictureHeight(), height);
    QCOMPARE(dialog.PictureHeight(), expected.result.nPictureHeight);
    QCOMPARE(PreviewShowsCanvas(*preview, after, expected.result.canvas), QString());
    // The whole canvas is in the preview, the background beyond the picture too.
    QCOMPARE(PreviewShowsCanvas(*preview, after, dialog.Canvas()), QString());
    // A real picture: not the plain background.
    bool inked = false;
    // Stops at the first pixel that is not white. This works because the test leaves the
    // background colour at its white default.
    for (int y = 0; y < dialog.PictureHeight() && !inked; ++y)
        for (int x = 0; x < dialog.PictureWidth() && !inked; ++x)
            inked = dialog.Canvas().GetPixel(x, y) != kWhite;
    QVERIFY(inked);
}

void GenerateTest::failureAfterSuccessLosesThePicture()
{
    CFontImageDlg dialog;
    auto* edit = Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT");
    const auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    CModalDriver driver;
    TypeText(edit, QStringLiteral("ぽえーん。"));
    dialog.OnGenerate();
    QVERIFY(!dialog.Canvas().IsNull());

    // An empty text makes the next run fail, and the picture of the first run must not survive it.
    edit->clear();
    QList<MessageSeen> seen;
    driver.Expect(AnswerMessage(&seen));
    dialog.OnGenerate();
    QCOMPARE(driver.Pending(), 0);
    QVERIFY(dialog.Canvas().IsNull());
    QCOMPARE(PreviewShowsFill(*preview, RenderPreview(*preview), qRgb(255, 255, 255)), QString());

    // The white stays until the next generation, which shows its picture.
    QCOMPARE(PreviewShowsFill(*preview, RenderPreview(*preview), qRgb(255, 255, 255)), QString());
    TypeText(edit, QStringLiteral("ABC"));
    dialog.OnGenerate();
    QCOMPARE(PreviewShowsCanvas(*preview, RenderPreview(*preview), dialog.Canvas()), QString());
}

void GenerateTest::previewIsCrispAtAnyPixelRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1") << 1.0;
    // The fractional ratio is the hard case: canvas pixels cannot all cover the same number of
    // device pixels.
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

void GenerateTest::previewIsCrispAtAnyPixelRatio()
{
    QFETCH(qreal, ratio);

    CFontImageDlg dialog;
    CModalDriver driver;
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ぽえーん。ABC漢字"));
    dialog.OnGenerate();
    QCOMPARE(driver.Unexpected(), QStringList());
    const CDibCanvas& canvas = dialog.Canvas();
    QVERIFY(!canvas.IsNull());
    const auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    const QImage image = RenderPreview(*preview, ratio);
    // One pixel further in than the inner rectangle, past the black line drawn around the picture.
    const QPoint origin = preview->InnerRect().topLeft() + QPoint(1, 1);

    // Every device pixel over the canvas takes the colour of the canvas pixel
    // its centre falls in (either one, when the centre lies on the boundary):
    // one logical pixel per canvas pixel, no blending.
    const auto rgb = [&](int x, int y) {
        // Clamping keeps a coordinate that rounds past the edge on the canvas.
        const Color c = canvas.GetPixel(std::clamp(x, 0, canvas.GetWidth() - 1), std::clamp(y, 0, canvas.GetHeight() - 1));
        return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    };
    // The ends are rounded down and the loop starts are rounded up, so only device pixels wholly
    // over the canvas are visited. An origin of 3 at ratio 1.5 lies at 4.5, so the loop starts at
    // 5.
    const int right = int((origin.x() + canvas.GetWidth()) * ratio);
    const int bottom = int((origin.y() + canvas.GetHeight()) * ratio);
    int checked = 0;
    for (int dy = int(std::ceil(origin.y() * ratio)); dy < bottom; ++dy) {
        for (int dx = int(std::ceil(origin.x() * ratio)); dx < right; ++dx) {
            // Centre of the device pixel in canvas coordinates. With origin 3 and ratio 1.5,
            // device pixel 6 gives 6.5 / 1.5 - 3 = 1.33, so x0 and x1 are both 1. Device pixel 7
            // gives exactly 2, a boundary, so x0 is 2 and x1 is 1.
            const qreal cx = (dx + 0.5) / ratio - origin.x();
            const qreal cy = (dy + 0.5) / ratio - origin.y();
            const int x0 = int(std::floor(cx)), x1 = int(std::ceil(cx)) - 1;
            const int y0 = int(std::floor(cy)), y1 = int(std::ceil(cy)) - 1;
            const QRgb got = image.pixel(dx, dy) | 0xFF000000;
            const bool crisp = got == rgb(x0, y0) || got == rgb(x1, y0) || got == rgb(x0, y1) || got == rgb(x1, y1);
            QVERIFY2(crisp, qPrintable(QStringLiteral("device pixel (%1, %2) over canvas pixel (%3, %4)").arg(dx).arg(dy).arg(x0).arg(y0)));
            ++checked;
        }
    }
    // Without a lower bound, loops that visit nothing would pass. At ratio 1.5 it is 28800 * 2.25
    // * 0.9 = 58320 pixels; the tenth given away leaves room for the cut edges.
    QVERIFY(checked >= int(400 * 72 * ratio * ratio * 0.9));
}

void GenerateTest::previewIsClippedToItsFrame()
{
    CFontImageDlg dialog;
    CModalDriver driver;
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ABC"));
    dialog.OnGenerate();
    QCOMPARE(driver.Unexpected(), QStringList());
    auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    // A preview smaller than the canvas shows what fits and nothing beyond.
    preview->resize(100, 30);
    const QImage image = RenderPreview(*preview);
    QCOMPARE(PreviewShowsCanvas(*preview, image, dialog.Canvas()), QString());
    // A frame without a picture, at the same size, tells how the edge must look when nothing
    // spills over it.
    CPreviewFrame empty;
    empty.resize(preview->size());
    const QImage frame = RenderPreview(empty);
    const QRect inner = preview->InnerRect();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inner.contains(x, y))
                QVERIFY2(image.pixel(x, y) == frame.pixel(x, y), qPrintable(QStringLiteral("edge pixel (%1, %2)").arg(x).arg(y)));
}

void GenerateTest::previewFrameMeetsThePicture_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("offset"); // where the preview lies in the window, in logical pixels
    for (const qreal ratio : { 1.0, 1.5, 2.0, 3.0 }) {
        // An offset of 7 at ratio 1.5 starts the preview at device pixel 10.5, where lines can
        // easily come out uneven.
        for (const int offset : { 0, 7 })
            QTest::addRow("ratio %g, offset %d", ratio, offset) << ratio << offset;
    }
}

void GenerateTest::previewFrameMeetsThePicture()
{
    QFETCH(qreal, ratio);
    QFETCH(int, offset);

    CFontImageDlg dialog;
    CModalDriver driver;
    TypeText(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT"), QStringLiteral("ABC"));
    dialog.OnGenerate();
    QCOMPARE(driver.Unexpected(), QStringList());
    auto* preview = Control<CPreviewFrame>(dialog, "IDC_PREVIEW");
    // Just the canvas's size within the frame, so that the picture meets the
    // frame on all four sides.
    const int edge = CPreviewFrame::kEdge + 1;
    preview->resize(kCanvasWidth + 2 * edge, kCanvasHeight + 2 * edge);

    // The same margin on both sides of the preview; rounding up keeps a last, partly covered
    // device pixel in the image.
    const QSize logical = preview->size() + QSize(2 * offset, 2 * offset);
    QImage image(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Magenta marks the pixels that rendering leaves alone, so they can be trimmed below.
    image.fill(Qt::magenta);
    preview->render(&image, QPoint(offset, offset));

    const QPalette& colours = preview->palette();
    const QRgb outside[] = { QColor(Qt::magenta).rgb(), colours.window().color().rgb() };
    // In the order met from left to right and from top to bottom. Index 3 is the picture itself,
    // the others are lines.
    const QList<QRgb> expected { colours.dark().color().rgb(), colours.shadow().color().rgb(), qRgb(0, 0, 0), qRgb(255, 255, 255),
        qRgb(0, 0, 0), colours.midlight().color().rgb(), colours.light().color().rgb() };
    // Across the middle of the picture, and down it: the two lines of the
    // sunken edge, the black frame and the picture's white background, with
    // nothing in between and every line as wide as its opposite.
    int lineWidth = 0;
    for (const bool across : { true, false }) {
        // The middle row or column has to miss the letters of the short text, as an inked pixel
        // there would split the white run.
        QList<QRgb> pixels;
        const int length = across ? image.width() : image.height();
        for (int i = 0; i < length; ++i)
            pixels << (image.pixel(across ? i : image.width() / 2, across ? image.height() / 2 : i) | 0xFF000000);
        QList<std::pair<QRgb, int>> runs = Runs(pixels);
        // Trims from the ends only. A gap between two lines stays in the list and makes the count
        // wrong.
        while (!runs.isEmpty() && std::find(std::begin(outside), std::end(outside), runs.first().first | 0xFF000000) != std::end(outside))
            runs.removeFirst();
        while (!runs.isEmpty() && std::find(std::begin(outside), std::end(outside), runs.last().first | 0xFF000000) != std::end(outside))
            runs.removeLast();
        QStringList seen;
        for (const auto& [colour, count] : runs)
            seen << QStringLiteral("#%1 x %2").arg(colour & 0xFFFFFF, 6, 16, QChar(u'0')).arg(count);
        const QString description = QStringLiteral("%1: %2").arg(across ? QStringLiteral("across") : QStringLiteral("down"), seen.join(QStringLiteral(", ")));
        // Comes before the loop, which uses the same index for both lists.
        QVERIFY2(runs.size() == expected.size(), qPrintable(description));
        for (int i = 0; i < runs.size(); ++i) {
            QVERIFY2((runs[i].first | 0xFF000000) == (expected[i] | 0xFF000000), qPrintable(description));
            if (i == 3)
                continue;
            // The first line met sets the width for the other eleven. The variable lives outside
            // the loop over the directions, so lines across and down must agree too.
            if (lineWidth == 0)
                lineWidth = runs[i].second;
            QVERIFY2(runs[i].second == lineWidth, qPrintable(description));
        }
    }
    // At ratio 1.5 a line may be one or two device pixels wide, at ratio 3 up to three.
    QVERIFY(lineWidth >= 1 && lineWidth <= qCeil(ratio));
}

// The class with its slots is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(GenerateTest)
#include "GenerateTest.moc"
