/*
 * Drives the source text edit box with keys, pastes and input method commits, and checks what ends
 * up in it: at most 128 bytes as Shift-JIS would count them, at most three lines, and only
 * characters that have a Shift-JIS form. Most cases are rows of a table that one test function
 * runs, so a new rule usually needs only a new row. Two signals are watched throughout:
 * inputRefused when nothing went in, and inputShortened, carrying a note for the user, when a
 * paste or commit lost something. The remaining tests cover compositions in progress, the note's
 * tooltip, sideways scrolling and the context menu. Each test builds its own widget, but the
 * clipboard and the tooltip belong to the whole application.
 */
#include "app/FontImageDlg.h"
#include "app/SessionOnlySettings.h"
#include "app/SourceTextEdit.h"
#include "support/AppTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QToolTip>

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
    void commitPastALimitGoesInInPart_data();
    void commitPastALimitGoesInInPart();
    void theNoteIsATooltipAtTheEditBox();
    void longLinesScrollSideways();
    void theMenuShowsTheCopyShortcutBesideThePictures();
};

void SourceTextEditTest::initTestCase()
{
    CSessionOnlySettings::Apply();
}

// Each row becomes one run of input(). The values are streamed in the order of the columns and
// must match their types, so a new column has to be filled in every row.
void SourceTextEditTest::input_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("how"); // type, enter, shift+enter, paste, commit
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("noteNames"); // what the note on left-out input names; empty: no note

    // Starting texts near the limit: a127 leaves one byte, a126 leaves exactly one double-byte
    // character or line break, and kanji64 is full at 64 * 2 = 128 bytes.
    const QString a127(127, QChar(u'A'));
    const QString a126(126, QChar(u'A'));
    const QString kanji64(64, QChar(u'字'));

    // Bytes: a double-byte character counts 2, a half-width one 1, a line break 2.
    QTest::newRow("typed ASCII") << "" << false << "type" << "abc" << "abc" << "";
    QTest::newRow("typed to 128 bytes") << a127 << false << "type" << "B" << a127 + "B" << "";
    // 127 + 2 = 129 bytes, so the key is refused. A typed character that does not fit never gives
    // a note, only the refusal.
    QTest::newRow("typed past 128 bytes") << a127 << false << "type" << "字" << a127 << "";
    QTest::newRow("half-width katakana is one byte") << a127 << false << "type" << "ｶ" << a127 + "ｶ" << "";
    QTest::newRow("64 kanji are 128 bytes") << kanji64.left(63) << false << "type" << "字" << kanji64 << "";
    // The box is already at 128 bytes, so even the one-byte "a" would make 129.
    QTest::newRow("a 65th kanji is refused") << kanji64 << false << "type" << "a" << kanji64 << "";
    QTest::newRow("a line break that fits") << a126 << false << "enter" << "" << a126 + "\n" << "";
    QTest::newRow("a line break past 128 bytes") << a127 << false << "enter" << "" << a127 << "";
    // Lines: at most three.
    QTest::newRow("a third line") << "a\nb" << false << "enter" << "" << "a\nb\n" << "";
    // Only 3 + 2 * 2 = 7 bytes are used here, so it is the line limit alone that refuses the key.
    QTest::newRow("a fourth line") << "a\nb\nc" << false << "enter" << "" << "a\nb\nc" << "";
    // A plain QPlainTextEdit puts in U+2028 for Shift+Enter, which toPlainText() also gives as a
    // newline. The block count checked in input() tells the two apart: "ab\n" must be two blocks.
    QTest::newRow("Shift+Enter is a plain line break") << "ab" << false << "shift+enter" << "" << "ab\n" << "";
    // Characters without a Shift-JIS form.
    QTest::newRow("typed ü") << "x" << false << "type" << "ü" << "x" << "";
    // An emoji is two UTF-16 units, yet it must give one refusal, not one for each half.
    QTest::newRow("typed emoji") << "x" << false << "type" << "😀" << "x" << "";
    QTest::newRow("typed hangul") << "x" << false << "type" << "한" << "x" << "";
    // Replacing a selection frees its bytes first.
    QTest::newRow("typed over a full selection") << a126 + "\n" << true << "type" << "字" << "字" << "";
    // Pasting: whole characters up to the limits; what has no Shift-JIS form is left out.
    QTest::newRow("pasted with CR LF") << "" << false << "paste" << "ぽえーん。\r\nABC" << "ぽえーん。\nABC" << "";
    QTest::newRow("pasted with CR") << "" << false << "paste" << "a\rb" << "a\nb" << "";
    QTest::newRow("pasted 70 kana") << "" << false << "paste" << QString(70, QChar(u'あ')) << QString(64, QChar(u'あ')) << "128 バイト";
    // 120 + 4 * 2 = 128, so four of the five kanji go in and the fifth is named by the limit in
    // the note.
    QTest::newRow("pasted past 128 bytes") << QString(120, QChar(u'A')) << false << "paste" << "字字字字字" << QString(120, QChar(u'A')) + "字字字字" << "128 バイト";
    // The paste stops at the first character that does not fit: the "A" behind the kanji would
    // fill the last byte but is left out too. As nothing went in, this row expects both a refusal
    // and a note.
    QTest::newRow("pasted never half a kanji") << a127 << false << "paste" << "字A" << a127 << "128 バイト";
    // CR LF is one line break of 2 bytes, not two characters: 126 + 2 = 128, and the B is left
    // out.
    QTest::newRow("pasted CR LF into the last 2 bytes") << a126 << false << "paste" << "\r\nB" << a126 + "\n" << "128 バイト";
    QTest::newRow("pasted never half a CR LF") << a127 << false << "paste" << "\r\nB" << a127 << "128 バイト";
    QTest::newRow("pasted four lines") << "" << false << "paste" << "a\nb\nc\nd" << "a\nb\nc" << "3 行";
    QTest::newRow("pasted onto a third line") << "a\nb" << false << "paste" << "\nc" << "a\nb\nc" << "";
    QTest::newRow("pasted onto a full third line") << "a\nb\nc" << false << "paste" << "\nd" << "a\nb\nc" << "3 行";
    // Unlike a limit, a character without a Shift-JIS form does not end the paste; what follows it
    // still goes in.
    QTest::newRow("pasted with ü inside") << "" << false << "paste" << "aüb" << "ab" << "「ü」（U+00FC）";
    QTest::newRow("pasted emoji, never half a pair") << "" << false << "paste" << "あ😀い" << "あい" << "「😀」（U+1F600）";
    // The note counts occurrences, not different characters: the same emoji twice makes 2.
    QTest::newRow("pasted only emoji") << "x" << false << "paste" << "😀😀" << "x" << "（U+1F600）など 2 文字";
    QTest::newRow("pasted yen, named with its full-width form") << "" << false << "paste" << "¥100" << "100" << "全角の「￥」";
    QTest::newRow("pasted overline") << "" << false << "paste" << "a‾" << "a" << "全角の「￣」";
    // The length is given because a NUL would otherwise end the string after the "a".
    QTest::newRow("pasted NUL") << "" << false << "paste" << QString::fromUtf16(u"a\0b", 3) << "ab" << "NUL";
    // Kana followed by a combining voiced or semi-voiced mark must be joined into one character
    // before the Shift-JIS check, so nothing is left out and no note appears.
    QTest::newRow("pasted decomposed kana") << "" << false << "paste" << "か\u3099ハ\u309A" << "がパ" << "";
    QTest::newRow("typed yen") << "x" << false << "type" << "¥" << "x" << "";
    QTest::newRow("pasted over a full selection") << kanji64 << true << "paste" << "x\ny" << "x\ny" << "";
    // Committed by an input method: as a paste.
    QTest::newRow("committed kanji") << "" << false << "commit" << "漢字" << "漢字" << "";
    QTest::newRow("committed with CR LF") << "" << false << "commit" << "a\r\nb" << "a\nb" << "";
    QTest::newRow("committed with a line separator") << "" << false << "commit" << "a\u2028b" << "a\nb" << "";
    QTest::newRow("committed past 128 bytes") << a127 << false << "commit" << "漢" << a127 << "128 バイト";
    // 126 + 2 = 128 takes the first kanji; the second is left out with a note, but there is no
    // refusal because something went in.
    QTest::newRow("committed past 128 bytes in part") << a126 << false << "commit" << "漢字" << a126 + "漢" << "128 バイト";
    QTest::newRow("committed without a Shift-JIS form") << "" << false << "commit" << "©" << "" << "（U+00A9）";
    QTest::newRow("committed decomposed kana") << "" << false << "commit" << "ほ\u309Aか\u3099" << "ぽが" << "";
    QTest::newRow("committed yen") << "" << false << "commit" << "¥" << "" << "全角の「￥」";
    QTest::newRow("committed a fourth line") << "a\nb\nc" << false << "commit" << "\nd" << "a\nb\nc" << "3 行";
}

void SourceTextEditTest::input()
{
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(QString, noteNames);

    CSourceTextEdit edit;
    edit.setPlainText(before);
    edit.moveCursor(QTextCursor::End);
    if (selectAll)
        edit.selectAll();
    // The spies are set up after the starting text, so that they count only what the input under
    // test causes.
    QSignalSpy refused(&edit, &CSourceTextEdit::inputRefused);
    QSignalSpy shortened(&edit, &CSourceTextEdit::inputShortened);

    if (how == QLatin1String("type")) {
        TypeText(&edit, input);
    } else if (how == QLatin1String("enter")) {
        QTest::keyClick(&edit, Qt::Key_Return);
    } else if (how == QLatin1String("shift+enter")) {
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    } else if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(input);
        // Makes sure the clipboard kept the text unchanged, carriage returns and NUL included;
        // otherwise the row would test some other input.
        QCOMPARE(QApplication::clipboard()->text(), input);
        edit.paste();
    } else if (how == QLatin1String("commit")) {
        SendInputMethod(&edit, input);
    } else {
        QFAIL("unknown way of input");
    }

    QCOMPARE(edit.toPlainText(), after);
    // Every newline must be a real block, not a line separator within one, which toPlainText()
    // would not show.
    QCOMPARE(edit.document()->blockCount(), int(after.count(u'\n')) + 1);
    // A refusal means that the box stayed as it was. A paste cut short still counts as a change;
    // one of which nothing fits is refused once and, apart from that, gives its note.
    const bool changed = after != before || selectAll;
    QCOMPARE(refused.count(), changed ? 0 : 1);
    if (noteNames.isEmpty()) {
        QCOMPARE(shortened.count(), 0);
    } else {
        QCOMPARE(shortened.count(), 1);
        const QString note = shortened.front().front().toString();
        // The table holds only the telling part of the note, so the rest of its wording may change
        // without touching the rows. The tooltip must show the whole note as signalled.
        QVERIFY2(note.contains(noteNames), qPrintable(note));
        QCOMPARE(QToolTip::text(), note);
    }
}

// Text being composed lies in the layout's preedit area, not in the document, so toPlainText()
// never includes it and the limits must not apply to it yet.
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

// A refused commit must still end the composition: if the event were just dropped, the composed
// text would stay on screen. Here 127 + 2 = 129 bytes causes the refusal.
void SourceTextEditTest::refusedCommitClearsTheComposition()
{
    CSourceTextEdit edit;
    const QString almostFull(127, QChar(u'A'));
    edit.setPlainText(almostFull);
    edit.moveCursor(QTextCursor::End);
    QSignalSpy refused(&edit, &CSourceTextEdit::inputRefused);

    SendInputMethod(&edit, {}, QStringLiteral("かん"));
    // Shows that there is a composition to clear; without this the check for an empty preedit area
    // below would prove nothing.
    QVERIFY(!edit.textCursor().block().layout()->preeditAreaText().isEmpty());
    SendInputMethod(&edit, QStringLiteral("漢"));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(edit.toPlainText(), almostFull);
    QVERIFY(edit.textCursor().block().layout()->preeditAreaText().isEmpty());

    // The box goes on taking input that fits.
    SendInputMethod(&edit, QStringLiteral("ｶ"));
    QCOMPARE(edit.toPlainText(), almostFull + QStringLiteral("ｶ"));
}

void SourceTextEditTest::commitPastALimitGoesInInPart_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("replacementStart");
    QTest::addColumn<int>("replacementLength");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("after");

    const QString a126(126, QChar(u'A'));
    QTest::newRow("at the cursor") << a126 << 0 << 0 << "漢字" << a126 + "漢";
    // An input method that converts again what is already in the box
    // replaces it: its bytes are free for the commit.
    QTest::newRow("over a replaced range") << a126 + "かな" << -2 << 2 << "仮名漢字" << a126 + "仮";
}

void SourceTextEditTest::commitPastALimitGoesInInPart()
{
    QFETCH(QString, before);
    QFETCH(int, replacementStart);
    QFETCH(int, replacementLength);
    QFETCH(QString, commit);
    QFETCH(QString, after);

    CSourceTextEdit edit;
    // The second row starts with 126 + 4 = 130 bytes. The commit replaces the two kana, which
    // brings it back to 126, so the first kanji fills the box to 128 and the other three are left
    // out.
    edit.setPlainText(before);
    edit.moveCursor(QTextCursor::End);
    QSignalSpy refused(&edit, &CSourceTextEdit::inputRefused);
    QSignalSpy shortened(&edit, &CSourceTextEdit::inputShortened);

    SendInputMethod(&edit, {}, QStringLiteral("かんじ"));
    QVERIFY(!edit.textCursor().block().layout()->preeditAreaText().isEmpty());
    // This event carries new preedit text along with its commit, and the checks below expect that
    // preedit to be gone once the commit has been cut short.
    QInputMethodEvent event(QStringLiteral("かんじ"), {});
    // The start is relative to the cursor: -2 with length 2 means the two characters just before
    // it.
    event.setCommitString(commit, replacementStart, replacementLength);
    QApplication::sendEvent(&edit, &event);

    QCOMPARE(edit.toPlainText(), after);
    QVERIFY(edit.textCursor().block().layout()->preeditAreaText().isEmpty());
    QCOMPARE(edit.textCursor().position(), int(after.size()));
    QCOMPARE(refused.count(), 0);
    QCOMPARE(shortened.count(), 1);
    QVERIFY(shortened.front().front().toString().contains(QStringLiteral("128 バイト")));
}

void SourceTextEditTest::theNoteIsATooltipAtTheEditBox()
{
    CSourceTextEdit edit;
    edit.resize(200, 60);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy shortened(&edit, &CSourceTextEdit::inputShortened);

    // Breaks two rules at once, an emoji and a fourth line, so that one note has to name both.
    QApplication::clipboard()->setText(QStringLiteral("ぽ😀え\nん\nだ\nよ"));
    edit.paste();
    QCOMPARE(edit.toPlainText(), QStringLiteral("ぽえ\nん\nだ"));
    QCOMPARE(shortened.count(), 1);
    const QString note = shortened.front().front().toString();
    QVERIFY(note.contains(QStringLiteral("「😀」（U+1F600）")));
    QVERIFY(note.contains(QStringLiteral("3 行")));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), note);

    // It shows at the edit box, near where the text went in.
    QWidget* tip = nullptr;
    // Qt has no public access to the tooltip's widget, so it is found among the top-level windows
    // by its class name.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    QVERIFY(tip);
    const QRect box(edit.mapToGlobal(QPoint(0, 0)), edit.size());
    // Only the tip's top left corner is checked, and it may lie up to 40 pixels below the box; the
    // tip itself may be wider than the box.
    QVERIFY2(box.adjusted(0, 0, 0, 40).contains(tip->geometry().topLeft()),
        qPrintable(QStringLiteral("tip at %1,%2; box %3,%4 %5x%6").arg(tip->x()).arg(tip->y()).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));

    // Typing goes on as before: a key that does not fit gives no note.
    TypeText(&edit, QStringLiteral("😀"));
    QCOMPARE(shortened.count(), 1);
    QToolTip::hideText();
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
    // The block count alone would miss wrapping, as a wrapped paragraph is still one block with
    // several layout lines.
    QCOMPARE(edit.document()->firstBlock().layout()->lineCount(), 1);
    QVERIFY(edit.horizontalScrollBar()->maximum() > 0);
    // The view must have followed the cursor to the end of the line while typing.
    QCOMPARE(edit.horizontalScrollBar()->value(), edit.horizontalScrollBar()->maximum());
}

// The window's Ctrl+C copies the picture; in the edit box it copies text,
// and the box's menu says so as it shows the other items' keys.
void SourceTextEditTest::theMenuShowsTheCopyShortcutBesideThePictures()
{
    // Needs the whole dialog, since the window's own Ctrl+C is what the edit box has to be told
    // apart from.
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<CSourceTextEdit*>(QStringLiteral("IDC_SOURCE_TEXT"));
    QVERIFY(edit);
    edit->setFocus();
    edit->setPlainText(QStringLiteral("かな"));
    edit->selectAll();
    const std::unique_ptr<QMenu> menu = edit->ContextMenu(QPoint(1, 1));
    const QString ctrlC = QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
    QStringList shortcuts;
    for (const QAction* action : menu->actions()) {
        // A menu shows what follows a tab in an item's text as its shortcut. The loop would pass
        // without any copy item, so the list is checked for one afterwards.
        if (action->objectName() == QLatin1String("edit-copy"))
            QVERIFY2(action->text().endsWith(u'\t' + ctrlC), qPrintable(action->text()));
        if (action->text().contains(u'\t'))
            shortcuts << action->objectName();
    }
    QVERIFY2(shortcuts.contains(QStringLiteral("edit-copy")), qPrintable(shortcuts.join(u' ')));
    QVERIFY2(shortcuts.contains(QStringLiteral("edit-paste")), qPrintable(shortcuts.join(u' '))); // as before
}

QTEST_MAIN(SourceTextEditTest)
#include "SourceTextEditTest.moc"
