#include "app/SourceTextEdit.h"

#include "dialog/Messages.h"
#include "render/text/SourceText.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolTip>

#include <algorithm>

namespace kanapix {

namespace {

// Every kind of line break becomes LF, the only one the edit box keeps; a
// line separator would otherwise stay a break inside one paragraph.
QString WithPlainLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    text.replace(QChar::LineSeparator, QChar(u'\n'));
    text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return text;
}

} // namespace

CSourceTextEdit::CSourceTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(2);
}

bool CSourceTextEdit::Keeps(const QString& text) const
{
    return !CheckSourceText(text.toStdString());
}

QString CSourceTextEdit::TextWithoutSelection() const
{
    const QTextCursor cursor = textCursor();
    return toPlainText().remove(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
}

bool CSourceTextEdit::AcceptsInsertion(const QString& inserted) const
{
    return Keeps(TextWithoutSelection().insert(textCursor().selectionStart(), WithPlainLineBreaks(inserted)));
}

void CSourceTextEdit::Refuse()
{
    QApplication::beep();
    emit inputRefused();
}

void CSourceTextEdit::ShowLeftOut(const QString& note)
{
    QToolTip::showText(viewport()->mapToGlobal(cursorRect().bottomLeft()), note, this);
    emit inputShortened(note);
}

std::unique_ptr<QMenu> CSourceTextEdit::ContextMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(pos));
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-copy") && !action->text().contains(u'\t'))
            action->setText(action->text() + u'\t' + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    }
    return menu;
}

void CSourceTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    ContextMenu(event->pos())->exec(event->globalPos());
}

void CSourceTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        // Shift+Enter too gives a plain line break.
        if (AcceptsInsertion(QStringLiteral("\n")))
            insertPlainText(QStringLiteral("\n"));
        else
            Refuse();
        event->accept();
        return;
    }
    // What the text control would insert: text that starts with a printable
    // character, which may lie beyond the basic plane.
    const QString text = event->text();
    const auto characters = text.toUcs4();
    if (!characters.isEmpty() && QChar::isPrint(char32_t(characters.front())) && !AcceptsInsertion(text)) {
        Refuse();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CSourceTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (event->commitString().isEmpty() && event->replacementLength() == 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The commit first takes the place of the selection, then of the
    // replacement range around the cursor, as the text control applies it.
    QString kept = TextWithoutSelection();
    const int at = std::clamp(textCursor().selectionStart() + event->replacementStart(), 0, int(kept.size()));
    const int length = std::clamp(event->replacementLength(), 0, int(kept.size()) - at);
    kept.remove(at, length);
    const QString commit = WithPlainLineBreaks(event->commitString());
    const SourceTextInsertion fit = FitSourceTextInsertion(kept.toStdString(), commit.toStdString());
    if (!fit.LeftSomethingOut()) {
        // The commit with plain line breaks and its kana composed.
        const QString fitting = QString::fromStdString(fit.fitting);
        if (fitting == event->commitString()) {
            QPlainTextEdit::inputMethodEvent(event);
        } else {
            QInputMethodEvent plain(event->preeditString(), event->attributes());
            plain.setCommitString(fitting, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&plain);
        }
        return;
    }
    // What the input method composed goes away; what fits of the commit goes in.
    const QString fitting = QString::fromStdString(fit.fitting);
    QInputMethodEvent shortened;
    if (!fitting.isEmpty())
        shortened.setCommitString(fitting, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&shortened);
    if (fitting.isEmpty())
        Refuse();
    ShowLeftOut(QString::fromStdString(DescribeLeftOut(fit)));
}

void CSourceTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    const QString text = WithPlainLineBreaks(source->text());
    if (text.isEmpty())
        return;
    const SourceTextInsertion fit = FitSourceTextInsertion(TextWithoutSelection().toStdString(), text.toStdString());
    const QString fitting = QString::fromStdString(fit.fitting);
    if (!fitting.isEmpty()) {
        insertPlainText(fitting);
        ensureCursorVisible();
    } else {
        Refuse();
    }
    if (fit.LeftSomethingOut())
        ShowLeftOut(QString::fromStdString(DescribeLeftOut(fit)));
}

} // namespace kanapix
