#include "app/SessionOnlySettings.h"
#include "app/SourceTextEdit.h"
#include "support/AppTestSupport.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>

using namespace kanapix;
using namespace kanapix::test;

class SourceTextEditTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void input_data();
    void input();
    void compositionIsNotCountedUntilCommitted();
    void refusedCommitClearsTheComposition();
    void longLinesScrollSideways();
};

void SourceTextEditTest::initTestCase()
{
    CSessionOnlySettings::Apply();
}

void SourceTextEditTest::input_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("how"); // type, enter, shift+enter, paste, commit
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");

    const QString a127(127, QChar(u'A'));
    const QString a126(126, QChar(u'A'));
    const QString kanji64(64, QChar(u'字'));

    // Bytes: a double-byte character counts 2, a half-width one 1, a line break 2.
    QTest::newRow("typed ASCII") << "" << false << "type" << "abc" << "abc";
    QTest::newRow("typed to 128 bytes") << a127 << false << "type" << "B" << a127 + "B";
    QTest::newRow("typed past 128 bytes") << a127 << false << "type" << "字" << a127;
    QTest::newRow("half-width katakana is one byte") << a127 << false << "type" << "ｶ" << a127 + "ｶ";
    QTest::newRow("64 kanji are 128 bytes") << kanji64.left(63) << false << "type" << "字" << kanji64;
    QTest::newRow("a 65th kanji is refused") << kanji64 << false << "type" << "a" << kanji64;
    QTest::newRow("a line break that fits") << a126 << false << "enter" << "" << a126 + "\n";
    QTest::newRow("a line break past 128 bytes") << a127 << false << "enter" << "" << a127;
    // Lines: at most three.
    QTest::newRow("a third line") << "a\nb" << false << "enter" << "" << "a\nb\n";
    QTest::newRow("a fourth line") << "a\nb\nc" << false << "enter" << "" << "a\nb\nc";
    QTest::newRow("Shift+Enter is a plain line break") << "ab" << false << "shift+enter" << "" << "ab\n";
    // Characters without a Shift-JIS form.
    QTest::newRow("typed ü") << "x" << false << "type" << "ü" << "x";
    QTest::newRow("typed emoji") << "x" << false << "type" << "😀" << "x";
    QTest::newRow("typed hangul") << "x" << false << "type" << "한" << "x";
    // Replacing a selection frees its bytes first.
    QTest::newRow("typed over a full selection") << a126 + "\n" << true << "type" << "字" << "字";
    // Pasting, all or nothing.
    QTest::newRow("pasted with CR LF") << "" << false << "paste" << "ぽえーん。\r\nABC" << "ぽえーん。\nABC";
    QTest::newRow("pasted with CR") << "" << false << "paste" << "a\rb" << "a\nb";
    QTest::newRow("pasted past 128 bytes") << QString(120, QChar(u'A')) << false << "paste" << "字字字字字" << QString(120, QChar(u'A'));
    QTest::newRow("pasted four lines") << "" << false << "paste" << "a\nb\nc\nd" << "";
    QTest::newRow("pasted onto a third line") << "a\nb" << false << "paste" << "\nc" << "a\nb\nc";
    QTest::newRow("pasted with ü inside") << "" << false << "paste" << "aüb" << "";
    QTest::newRow("pasted over a full selection") << kanji64 << true << "paste" << "x\ny" << "x\ny";
    // Committed by an input method.
    QTest::newRow("committed kanji") << "" << false << "commit" << "漢字" << "漢字";
    QTest::newRow("committed past 128 bytes") << a127 << false << "commit" << "漢" << a127;
    QTest::newRow("committed without a Shift-JIS form") << "" << false << "commit" << "©" << "";
    QTest::newRow("committed a fourth line") << "a\nb\nc" << false << "commit" << "\nd" << "a\nb\nc";
}

void SourceTextEditTest::input()
{
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, after);

    CSourceTextEdit edit;
    edit.setPlainText(before);
    edit.moveCursor(QTextCursor::End);
    if (selectAll)
        edit.selectAll();
    QSignalSpy refused(&edit, &CSourceTextEdit::inputRefused);

    if (how == QLatin1String("type")) {
        TypeText(&edit, input);
    } else if (how == QLatin1String("enter")) {
        QTest::keyClick(&edit, Qt::Key_Return);
    } else if (how == QLatin1String("shift+enter")) {
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    } else if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(input);
        QCOMPARE(QApplication::clipboard()->text(), input);
        edit.paste();
    } else if (how == QLatin1String("commit")) {
        SendInputMethod(&edit, input);
    } else {
        QFAIL("unknown way of input");
    }

    QCOMPARE(edit.toPlainText(), after);
    QCOMPARE(edit.document()->blockCount(), int(after.count(u'\n')) + 1);
    const bool changed = after != before || selectAll;
    QCOMPARE(refused.count(), changed ? 0 : 1);
}

void SourceTextEditTest::compositionIsNotCountedUntilCommitted()
{
    CSourceTextEdit edit;
    const QString full(128, QChar(u'A'));
    edit.setPlainText(full);
    edit.moveCursor(QTextCursor::End);
    QSignalSpy refused(&edit, &CSourceTextEdit::inputRefused);

    // A full box still shows what is being composed...
    SendInputMethod(&edit, {}, QStringLiteral("かんじ"));
    QCOMPARE(refused.count(), 0);
    QCOMPARE(edit.toPlainText(), full);
    // ...and gives it up when the composition is cancelled.
    SendInputMethod(&edit, {}, {});
    QCOMPARE(edit.toPlainText(), full);
    QCOMPARE(refused.count(), 0);
}

void SourceTextEditTest::refusedCommitClearsTheComposition()
{
    CSourceTextEdit edit;
    const QString almostFull(127, QChar(u'A'));
    edit.setPlainText(almostFull);
    edit.moveCursor(QTextCursor::End);
    QSignalSpy refused(&edit, &CSourceTextEdit::inputRefused);

    SendInputMethod(&edit, {}, QStringLiteral("かん"));
    QVERIFY(!edit.textCursor().block().layout()->preeditAreaText().isEmpty());
    SendInputMethod(&edit, QStringLiteral("漢"));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(edit.toPlainText(), almostFull);
    QVERIFY(edit.textCursor().block().layout()->preeditAreaText().isEmpty());

    // The box goes on taking input that fits.
    SendInputMethod(&edit, QStringLiteral("ｶ"));
    QCOMPARE(edit.toPlainText(), almostFull + QStringLiteral("ｶ"));
}

void SourceTextEditTest::longLinesScrollSideways()
{
    CSourceTextEdit edit;
    edit.resize(120, 60);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(edit.lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    TypeText(&edit, QString(60, QChar(u'W')));
    QCOMPARE(edit.document()->blockCount(), 1);
    QCOMPARE(edit.document()->firstBlock().layout()->lineCount(), 1);
    QVERIFY(edit.horizontalScrollBar()->maximum() > 0);
    QCOMPARE(edit.horizontalScrollBar()->value(), edit.horizontalScrollBar()->maximum());
}

QTEST_MAIN(SourceTextEditTest)
#include "SourceTextEditTest.moc"
