#include "app/FontImageDlg.h"
#include "app/SessionOnlySettings.h"
#include "dialog/Messages.h"
#include "render/fonts/FontEngine.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "support/AppTestSupport.h"
#include "tests/support/Colors.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace kanapix;
using namespace kanapix::test;

namespace {

const QString kDejaVuOnly = QStringLiteral("<dir>/usr/share/fonts/truetype/dejavu</dir>");
const QString kIpaFonts = QStringLiteral("<include>" KANAPIX_TEST_DATA_DIR "/fonts/fonts.conf</include>");

// Renames the family of IPAGothic while fontconfig scans it, so that a test
// can have a face of any name.
QString RenameIpaGothic(const QString& name)
{
    return kIpaFonts
        + QStringLiteral("<match target=\"scan\"><test name=\"family\"><string>IPAGothic</string></test>"
                         "<edit name=\"family\" mode=\"assign_replace\"><string>%1</string></edit>"
                         "<edit name=\"familylang\" mode=\"assign_replace\"><string>ja</string></edit></match>")
              .arg(name);
}

// Makes the font engine see only the fonts that `fonts` (the body of a
// fontconfig configuration) names, with a configuration in folder.
bool UseFonts(const QTemporaryDir& folder, const QString& fonts)
{
    const QString config = folder.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>%1</cachedir>\n%2\n</fontconfig>\n")
                   .arg(folder.filePath(QStringLiteral("cache")), fonts)
                   .toUtf8());
    file.close();
    return UseFontConfiguration(config.toStdString());
}

} // namespace

class FontListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void listAndDefault_data();
    void listAndDefault();
    void withoutAJapaneseFontSaysSoAndRefusesWhatItCannotDraw();
};

void FontListTest::initTestCase()
{
    if (!TestFontsInstalled())
        QSKIP("the IPA fonts and DejaVu Sans are not installed");
    CSessionOnlySettings::Apply();
}

void FontListTest::cleanupTestCase()
{
    UseFontConfiguration("");
}

void FontListTest::listAndDefault_data()
{
    QTest::addColumn<QString>("fonts"); // the body of a fontconfig configuration
    QTest::addColumn<QStringList>("faces");
    QTest::addColumn<int>("selected");

    const QString msPGothic = QStringLiteral("ＭＳ Ｐゴシック");
    const QStringList ipa { "IPA Pゴシック", "IPA P明朝", "IPAゴシック", "IPA明朝" };

    // Japanese families only, each once by its Japanese name, sorted; DejaVu
    // Sans draws no Japanese. Without the default face the first is chosen.
    QTest::newRow("the IPA fonts") << kIpaFonts << ipa << 0;
    // The default face is chosen wherever it sorts...
    QTest::newRow("with ＭＳ Ｐゴシック") << RenameIpaGothic(msPGothic)
                                        << QStringList { "IPA Pゴシック", "IPA P明朝", "IPA明朝", msPGothic } << 3;
    // ...but only when it is the very name.
    QTest::newRow("a full-width space") << RenameIpaGothic(QStringLiteral("ＭＳ　Ｐゴシック"))
                                      << QStringList { "IPA Pゴシック", "IPA P明朝", "IPA明朝", "ＭＳ　Ｐゴシック" } << 0;
    QTest::newRow("ASCII letters") << RenameIpaGothic(QStringLiteral("MS Pゴシック"))
                                 << QStringList { "IPA Pゴシック", "IPA P明朝", "IPA明朝", "MS Pゴシック" } << 0;
    // Without it, its stand-in IPA Pゴシック, though another face sorts first...
    QTest::newRow("Droid Sans Fallback sorts first") << kIpaFonts + QStringLiteral("<dir>/usr/share/fonts/truetype/droid</dir>")
                                                     << (QStringList { "Droid Sans Fallback" } + ipa) << 1;
    // ...and without that, the face fontconfig matches best for Japanese.
    QTest::newRow("no IPA Pゴシック") << kIpaFonts + QStringLiteral("<dir>/usr/share/fonts/truetype/droid</dir>"
                                                                 "<selectfont><rejectfont><glob>/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf</glob></rejectfont></selectfont>"
                                                                 "<alias binding=\"strong\"><family>sans-serif</family><prefer><family>IPAGothic</family></prefer></alias>")
                                    << QStringList { "Droid Sans Fallback", "IPA P明朝", "IPAゴシック", "IPA明朝" } << 2;
    // No Japanese font at all: an empty list and no selection.
    QTest::newRow("no Japanese font") << QStringLiteral("<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                                         "<selectfont><rejectfont><glob>/usr/share/fonts/truetype/dejavu/*</glob></rejectfont>"
                                                         "<acceptfont><glob>/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf</glob></acceptfont></selectfont>")
                                      << QStringList() << -1;
}

void FontListTest::listAndDefault()
{
    QFETCH(QString, fonts);
    QFETCH(QStringList, faces);
    QFETCH(int, selected);

    QTemporaryDir folder;
    QVERIFY(UseFonts(folder, fonts));

    CFontImageDlg dialog;
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("IDC_FALLBACK_FONT"));
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    QCOMPARE(items, faces);
    QCOMPARE(list->currentIndex(), selected);
    QCOMPARE(list->currentText(), selected < 0 ? QString() : faces.at(selected));

    // The very list and choice of the core, which kanapix-render shows too.
    QStringList core;
    const std::vector<std::string> coreFaces = ListFallbackFaces();
    for (const std::string& face : coreFaces)
        core << QString::fromStdString(face);
    QCOMPARE(items, core);
    QCOMPARE(list->currentIndex(), DefaultFallbackFaceIndex(coreFaces));

    // Generation works whatever the list holds, with the default face by
    // name when it is empty.
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SOURCE_TEXT"))->setPlainText(QStringLiteral("ABC"));
    CModalDriver driver;
    dialog.OnGenerate();
    QCOMPARE(driver.Unexpected(), QStringList());
    QVERIFY(!dialog.Canvas().IsNull());
    QVERIFY(dialog.PictureWidth() > 0);
}

// Without a Japanese font the captions are boxes: the window says so once,
// in words that need none, and then refuses a character no face has rather
// than draw it as a box, keeping the picture it has.
void FontListTest::withoutAJapaneseFontSaysSoAndRefusesWhatItCannotDraw()
{
    QTemporaryDir folder;
    QVERIFY(UseFonts(folder, kDejaVuOnly));

    CModalDriver driver;
    QList<MessageSeen> seen;
    driver.Expect(AnswerMessage(&seen));
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE(driver.Pending(), 0);
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].text.startsWith(QStringLiteral("No installed font can draw Japanese")));
    QVERIFY(seen[0].text.contains(QStringLiteral("fonts-ipafont-gothic")));
    for (const QChar c : seen[0].text)
        QVERIFY2(c.unicode() < 0x80, "the message itself would be boxes");
    seen.clear();

    auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SOURCE_TEXT"));
    edit->setPlainText(QStringLiteral("かなABC"));
    dialog.OnGenerate();
    QVERIFY(!dialog.Canvas().IsNull());
    const int width = dialog.PictureWidth();
    const auto pixels = [&] {
        QList<Color> all;
        for (int y = 0; y < dialog.PictureHeight(); ++y)
            for (int x = 0; x < dialog.PictureWidth(); ++x)
                all << dialog.Canvas().GetPixel(x, y);
        return all;
    };
    const QList<Color> before = pixels();

    edit->setPlainText(QStringLiteral("かな\n漢字"));
    driver.Expect(AnswerMessage(&seen));
    dialog.OnGenerate();
    QCOMPARE(driver.Pending(), 0);
    QCOMPARE(driver.Unexpected(), QStringList());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QString::fromStdString(NoFontDrawsMessage(U'漢')));
    QVERIFY(seen[0].text.startsWith(QStringLiteral("「漢」(U+6F22) ")));
    QCOMPARE(dialog.PictureWidth(), width);
    QCOMPARE(pixels(), before);
}

QTEST_MAIN(FontListTest)
#include "FontListTest.moc"
