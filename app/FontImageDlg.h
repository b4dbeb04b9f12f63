#pragma once

#include "app/PictureTransfer.h"
#include "app/WindowCentring.h"
#include "render/canvas/Color.h"
#include "render/canvas/DibCanvas.h"
#include "render/picture/GeneratedPicture.h"
#include "render/picture/OutputPicture.h"

#include <QDialog>
#include <QIcon>

#include <memory>
#include <string>

class QCheckBox;
class QMimeData;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace kanapix {

class CColorSwatch;
class CPreviewMenu;
class CPreviewFrame;
class CSourceTextEdit;

// The main window: the text, the options and the preview. It gathers the
// inputs, hands them to the core (generation, saving, the font list) and
// shows what comes back.
class CFontImageDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFontImageDlg(QWidget* parent = nullptr);
    ~CFontImageDlg() override;

    // The text as Shift-JIS bytes, line breaks CR LF, as the last data
    // exchange left it.
    const std::string& SourceText() const { return m_strSourceText; }
    const CDibCanvas& Canvas() const { return m_picture.canvas; }
    int PictureWidth() const { return m_picture.nPictureWidth; }
    int PictureHeight() const { return m_picture.nPictureHeight; }
    Color TextColor() const { return m_textColor; }
    Color BackColor() const { return m_backColor; }

    // The preview menu's choices, which copying, dragging and saving follow.
    int OutputScale() const;
    bool TransparentBackground() const;
    // The picture as those write it: invalid when there is none.
    CRgbaPicture OutputPicture() const;
    // What a drag from the preview carries: the picture as a PNG file,
    // named after its first line, in a folder of the program's own that
    // goes when the window does; and as an image. Null, after saying why,
    // when there is no picture or the file cannot be written.
    std::unique_ptr<QMimeData> MakeDragData();

    // Copies between the controls and the members: with true, the edit box's
    // text into m_strSourceText (false when it is too long, after saying so);
    // with false, the other way.
    bool UpdateData(bool saveAndValidate = true);

public slots:
    void OnGenerate();
    void OnTextColor();
    void OnBackColor();
    void OnResetDefaults();
    void OnSave();
    void OnCopyPicture();
    void OnDragPicture();

    // Enter on a control that is neither a push button nor the edit box.
    void OnOK();
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreatePreviewMenu();
    // The preview of the current picture, over a checkerboard when its
    // background is to be transparent.
    void ShowPicture();
    // OutputPicture at the given scale.
    CRgbaPicture OutputPicture(int scale) const;
    void ShowOutputScale();
    // The preview's accessible name and description: what picture it holds,
    // and the scale and background it will be copied and saved with.
    void DescribePreview();
    void OnInitDialog();
    bool DoDataExchange(bool saveAndValidate);
    void FillFontList();
    void DrawTextSwatch();
    void DrawBackSwatch();

    QIcon m_hIcon;
    std::string m_strSourceText;
    Color m_textColor { kBlack };
    Color m_backColor { kWhite };
    // The last generation's picture (its canvas empty when it failed) with
    // the colours it was drawn with, which copying and saving go by.
    GeneratedPicture m_picture;
    QCheckBox* m_btnBold { nullptr };
    QComboBox* m_cboFallbackFont { nullptr };

    CSourceTextEdit* m_editSourceText { nullptr };
    CPreviewFrame* m_preview { nullptr };
    CColorSwatch* m_textSwatch { nullptr };
    CColorSwatch* m_backSwatch { nullptr };
    QRadioButton* m_radioPng { nullptr };
    QPushButton* m_btnClose { nullptr };
    CPreviewMenu* m_previewMenu { nullptr };
    CDragFiles m_dragFiles;
    CWindowCentring m_centring { *this };
    // Where the save dialog opens: the folder of the last picture saved,
    // for as long as the window lives; empty for the working directory.
    QString m_strSaveFolder;
};

} // namespace kanapix
