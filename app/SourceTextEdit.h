#pragma once

#include <QPlainTextEdit>

namespace kanapix {

// The edit box for the text to convert: several lines, no wrapping, long
// lines scroll sideways. It keeps what the picture can take: at most three
// lines and 128 bytes of Shift-JIS, and only characters Shift-JIS can write.
// Input that would break a rule is refused as a whole, with a beep, whether
// it is typed, pasted, dropped or committed by an input method. Text set
// through setPlainText() is not checked.
class CSourceTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CSourceTextEdit(QWidget* parent = nullptr);

    // Would the text still keep the rules if the selection were replaced
    // by `inserted`? Line breaks in `inserted` may be LF, CR LF or CR.
    bool AcceptsInsertion(const QString& inserted) const;

signals:
    void inputRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool Keeps(const QString& text) const;
    void Refuse();
};

} // namespace kanapix
