#pragma once

// PreviewMenu: the preview's menu and the choices it keeps (copy, the scale
// that copying, dragging and saving use, a transparent background). Its
// actions belong to the window, so that Ctrl+C works anywhere in it and the
// tests find them by name.

#include <QObject>
#include <QPoint>

class QAction;
class QActionGroup;
class QWidget;

namespace kanapix {

class CPreviewMenu : public QObject {
    Q_OBJECT
public:
    explicit CPreviewMenu(QWidget* window);

    int Scale() const;
    bool Transparent() const;
    // The menu at a point of the preview (in its coordinates), until the user chooses or leaves.
    void Exec(QWidget* preview, const QPoint& at);

signals:
    void CopyRequested();
    void ScaleChanged();
    void TransparencyChanged();

private:
    QWidget* m_window;
    QAction* m_copy { nullptr };
    QActionGroup* m_scales { nullptr };
    QAction* m_transparent { nullptr };
};

} // namespace kanapix
