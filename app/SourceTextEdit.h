#pragma once

#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

namespace kanapix {

// The edit box for the text to convert: several lines, no wrapping, long
// lines scroll sideways. It keeps what the picture can take: at most three
// lines and 128 bytes of Shift-JIS, and only characters Shift-JIS can write.
// A typed key that would break a rule is refused with a beep. Of a paste, a
// drop or an input method's commit the box takes what fits, as a field with
// a maximum length does, and says in a tooltip what it left out and why.
// Text set through setPlainText() is not checked.
class CSourceTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CSourceTextEdit(QWidget* parent = nullptr);

    // Would the text still keep the rules if the selection were replaced
    // by `inserted`? Line breaks in `inserted` may be LF, CR LF or CR.
    bool AcceptsInsertion(const QString& inserted) const;

    // The box's context menu at pos. Qt leaves the copy item's shortcut out
    // when the window has Ctrl+C of its own (copying the picture), though in
    // the box Ctrl+C copies text: the menu shows it like the other items'.
    std::unique_ptr<QMenu> ContextMenu(const QPoint& pos);

signals:
    // Nothing of the input went in.
    void inputRefused();
    // A paste, drop or commit went in only in part, or not at all; `note`
    // is what the tooltip says.
    void inputShortened(const QString& note);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool Keeps(const QString& text) const;
    // The text as it would be once what is selected goes.
    QString TextWithoutSelection() const;
    void Refuse();
    void ShowLeftOut(const QString& note);
};

} // namespace kanapix
