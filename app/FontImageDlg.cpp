#include "app/FontImageDlg.h"

#include "app/Accessibility.h"
#include "app/AccessibleNames.h"
#include "app/AppIcon.h"
#include "app/CanvasImage.h"
#include "app/ColorSwatch.h"
#include "app/DialogControls.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/KeyboardMenu.h"
#include "app/ModalDialogs.h"
#include "app/PictureTransfer.h"
#include "app/PreviewFrame.h"
#include "app/PreviewMenu.h"
#include "app/SourceTextEdit.h"
#include "app/WindowSave.h"
#include "dialog/DialogTemplate.h"
#include "dialog/Messages.h"
#include "dialog/SaveMessages.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "render/text/SourceText.h"
#include "render/text/TextEncoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>

namespace kanapix {

namespace {

// The class library's own message for a text over the edit box's limit.
QString MaxCharsMessage()
{
    return QStringLiteral("Please enter no more than %1 characters.").arg(kMaxSourceTextBytes);
}

} // namespace

CFontImageDlg::CFontImageDlg(QWidget* parent)
    : QDialog(parent)
    , m_hIcon(AppIcon())
{
    InstallAccessibleInterfaces();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(kMainDialogCaption));
    setFont(MainDialogFont());
    setFixedSize(CDialogUnits(font()).ToPixels(kMainDialogWidthDu, kMainDialogHeightDu));
    CreateControls();
    CreatePreviewMenu();
    OnInitDialog();
}

CFontImageDlg::~CFontImageDlg() = default;

void CFontImageDlg::CreateControls()
{
    CreateDialogControls(*this);

    m_btnClose = findChild<QPushButton*>(QStringLiteral("IDCANCEL"));
    m_editSourceText = findChild<CSourceTextEdit*>(QStringLiteral("IDC_SOURCE_TEXT"));
    m_preview = findChild<CPreviewFrame*>(QStringLiteral("IDC_PREVIEW"));
    m_textSwatch = findChild<CColorSwatch*>(QStringLiteral("IDC_TEXT_SWATCH"));
    m_backSwatch = findChild<CColorSwatch*>(QStringLiteral("IDC_BACK_SWATCH"));
    m_radioPng = findChild<QRadioButton*>(QStringLiteral("IDC_FORMAT_PNG"));
    m_cboFallbackFont = findChild<QComboBox*>(QStringLiteral("IDC_FALLBACK_FONT"));
    m_btnBold = findChild<QCheckBox*>(QStringLiteral("IDC_BOLD"));

    const auto onClick = [this](const char* idName, void (CFontImageDlg::*handler)()) {
        connect(findChild<QPushButton*>(QString::fromLatin1(idName)), &QPushButton::clicked, this, handler);
    };
    onClick("IDCANCEL", &CFontImageDlg::reject);
    onClick("IDC_GENERATE", &CFontImageDlg::OnGenerate);
    onClick("IDC_TEXT_COLOR", &CFontImageDlg::OnTextColor);
    onClick("IDC_BACK_COLOR", &CFontImageDlg::OnBackColor);
    onClick("IDC_RESET_DEFAULTS", &CFontImageDlg::OnResetDefaults);
    onClick("IDC_SAVE", &CFontImageDlg::OnSave);

    NameDialogControls(*this);
    // A drop-down list keeps a request for a menu that it has none for, so
    // it is handed on to the window, as other controls pass it up.
    m_cboFallbackFont->installEventFilter(this);
}

void CFontImageDlg::CreatePreviewMenu()
{
    m_previewMenu = new CPreviewMenu(this);
    connect(m_previewMenu, &CPreviewMenu::CopyRequested, this, &CFontImageDlg::OnCopyPicture);
    connect(m_previewMenu, &CPreviewMenu::ScaleChanged, this, &CFontImageDlg::ShowOutputScale);
    connect(m_previewMenu, &CPreviewMenu::TransparencyChanged, this, [this] {
        ShowPicture();
        DescribePreview();
    });
    m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_preview, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { m_previewMenu->Exec(m_preview, at); });
    connect(m_preview, &CPreviewFrame::DragStarted, this, &CFontImageDlg::OnDragPicture);
    ShowOutputScale();
}

void CFontImageDlg::ShowOutputScale()
{
    m_preview->setToolTip(PreviewScale(OutputScale()));
    DescribePreview();
}

void CFontImageDlg::DescribePreview()
{
    const std::optional<QSize> picture = m_picture.IsEmpty() ? std::nullopt : std::optional(QSize(m_picture.nPictureWidth, m_picture.nPictureHeight));
    m_preview->setAccessibleName(PreviewName(picture));
    m_preview->setAccessibleDescription(PreviewDescription(OutputScale(), TransparentBackground()));
}

int CFontImageDlg::OutputScale() const
{
    return m_previewMenu->Scale();
}

bool CFontImageDlg::TransparentBackground() const
{
    return m_previewMenu->Transparent();
}

CRgbaPicture CFontImageDlg::OutputPicture(int scale) const
{
    return PrepareOutput(m_picture, { .scale = scale, .transparent = TransparentBackground() });
}

CRgbaPicture CFontImageDlg::OutputPicture() const
{
    return OutputPicture(OutputScale());
}

void CFontImageDlg::ShowPicture()
{
    if (m_picture.IsEmpty())
        return;
    // The preview stays at 1 x, whatever the scale.
    m_preview->ShowCanvas(&m_picture.canvas, TransparentBackground() ? PictureImage(OutputPicture(1)) : QImage());
}

void CFontImageDlg::OnCopyPicture()
{
    if (m_picture.IsEmpty()) {
        ShowMessage(this, kMessageNoPicture);
        return;
    }
    CopyPicture(OutputPicture());
}

std::unique_ptr<QMimeData> CFontImageDlg::MakeDragData()
{
    if (m_picture.IsEmpty()) {
        ShowMessage(this, kMessageNoPicture);
        return nullptr;
    }
    const CRgbaPicture picture = OutputPicture();
    const Saved<QString> path = m_dragFiles.Write(picture, Cp932ToUtf8(m_strSourceText));
    if (!path) {
        ShowMessage(this, SaveErrorMessage(path.error()));
        return nullptr;
    }
    return PictureDragData(picture, *path);
}

void CFontImageDlg::OnDragPicture()
{
    if (std::unique_ptr<QMimeData> data = MakeDragData())
        DragPicture(*m_preview, std::move(data));
}

void CFontImageDlg::OnInitDialog()
{
    UpdateData(false);
    setWindowIcon(m_hIcon);
    m_radioPng->setChecked(true);
    FillFontList();
    DrawTextSwatch();
    DrawBackSwatch();
    m_btnClose->setFocus();
}

bool CFontImageDlg::UpdateData(bool saveAndValidate)
{
    return DoDataExchange(saveAndValidate);
}

bool CFontImageDlg::DoDataExchange(bool saveAndValidate)
{
    if (!saveAndValidate) {
        const QString text = QString::fromStdString(Cp932ToUtf8(m_strSourceText));
        m_editSourceText->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return true;
    }
    // The bytes of a text over the limit too: it is said to be so, and drawn all the same.
    m_strSourceText = ToSourceText(m_editSourceText->toPlainText().toStdString());
    if (m_strSourceText.size() > kMaxSourceTextBytes) {
        ShowMessage(this, MaxCharsMessage().toStdString());
        return false;
    }
    return true;
}

void CFontImageDlg::FillFontList()
{
    m_cboFallbackFont->clear();
    const std::vector<std::string> faces = ListFallbackFaces();
    for (const std::string& face : faces)
        m_cboFallbackFont->addItem(QString::fromStdString(face));
    m_cboFallbackFont->setCurrentIndex(DefaultFallbackFaceIndex(faces));
    // Said in English: without a Japanese font, Japanese would be boxes too.
    // Once the window is up, so that the message has something to stand over.
    if (faces.empty()) {
        QTimer::singleShot(0, this, [this] {
            ShowMessage(this, "No installed font can draw Japanese, so kanapix's captions show as empty boxes. Install a "
                              "Japanese font, such as fonts-ipafont-gothic. Until then, text of kana alone still makes pictures.");
        });
    }
}

void CFontImageDlg::OnGenerate()
{
    // A character no installed face has would be an empty box: refused before
    // anything changes, so that the last picture stays.
    const std::string face = m_cboFallbackFont->currentIndex() >= 0 ? m_cboFallbackFont->currentText().toStdString() : std::string();
    const std::string typed = ToSourceText(m_editSourceText->toPlainText().toStdString());
    if (const std::optional<char32_t> missing = FirstCharacterNoFontDraws(typed, face, m_btnBold->isChecked())) {
        ShowMessage(this, NoFontDrawsMessage(*missing));
        return;
    }

    m_picture = {};
    m_preview->ShowNothing();

    GenerationInput input;
    input.style.textColor = m_textColor;
    input.style.backColor = m_backColor;
    input.style.fallbackFace = face;
    input.style.bold = m_btnBold->isChecked();
    // A text over the limit has been said to be so, and is drawn all the same.
    UpdateData(true);
    input.sourceText = m_strSourceText;

    GenerationResult result = GeneratePicture(input, [this](GenerationMessage message, const CDibCanvas& canvas) {
        // While the message is up the preview shows the canvas as it stands.
        m_preview->ShowCanvas(&canvas);
        ShowMessage(this, GenerationSentence(message));
        m_preview->ShowNothing();
    });
    m_picture = static_cast<GeneratedPicture&&>(result);
    if (m_picture.IsEmpty()) {
        // A failed run leaves a white preview, until the next generation.
        m_preview->ShowFill(kWhite, kCanvasWidth, kCanvasHeight);
        DescribePreview();
        return;
    }
    ShowPicture();
    DescribePreview();
}

void CFontImageDlg::OnTextColor()
{
    if (const std::optional<Color> chosen = ChooseColor(this, m_textColor)) {
        m_textColor = *chosen;
        DrawTextSwatch();
    }
}

void CFontImageDlg::OnBackColor()
{
    if (const std::optional<Color> chosen = ChooseColor(this, m_backColor)) {
        m_backColor = *chosen;
        DrawBackSwatch();
    }
}

void CFontImageDlg::OnResetDefaults()
{
    m_textColor = kBlack;
    m_backColor = kWhite;
    DrawTextSwatch();
    DrawBackSwatch();
}

void CFontImageDlg::DrawTextSwatch()
{
    m_textSwatch->SetColor(m_textColor);
    m_textSwatch->setAccessibleName(SwatchName("文字色", m_textColor));
}

void CFontImageDlg::DrawBackSwatch()
{
    m_backSwatch->SetColor(m_backColor);
    m_backSwatch->setAccessibleName(SwatchName("背景色", m_backColor));
}

void CFontImageDlg::OnSave()
{
    if (m_picture.IsEmpty()) {
        ShowMessage(this, kMessageNoPicture);
        return;
    }
    const QString path = ChooseSavePath(this, m_strSaveFolder, m_radioPng->isChecked());
    if (path.isEmpty())
        return;
    // A named pipe or a device that takes no more must not hang the window.
    const Saved<> saved = SaveFromWindow(OutputPicture(), QFile::encodeName(path).toStdString());
    // Only a folder that took a picture: Qt's file dialog can hang reading
    // a special folder such as /proc, which a refused save must not lead back to.
    if (saved)
        m_strSaveFolder = QFileInfo(path).absolutePath();
    else
        ShowMessage(this, SaveErrorMessage(saved.error()));
}

void CFontImageDlg::OnOK()
{
}

void CFontImageDlg::accept()
{
    OnOK();
}

void CFontImageDlg::keyPressEvent(QKeyEvent* event)
{
    // A control without a menu of its own passes the request on to the window.
    if (SendMenuRequest(*this, *event)) {
        event->accept();
        return;
    }
    // Enter presses the focused push button; anywhere else it is the OK
    // command, which does nothing. The edit box keeps its Enter for line
    // breaks and never lets it get here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            OnOK();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFontImageDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's way to the preview's menu, which a mouse opens on the
    // preview itself: the preview takes no focus, so that the Tab order
    // stays that of the template. Without a picture there is nothing to
    // copy, scale or make transparent.
    if (event->reason() != QContextMenuEvent::Keyboard || m_picture.IsEmpty()) {
        QDialog::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_previewMenu->Exec(m_preview, m_preview->InnerRect().center());
}

void CFontImageDlg::showEvent(QShowEvent* event)
{
    // Placed before QDialog sees the event: its own placement guesses a
    // frame of 10 x 40 pixels and puts the window off centre.
    m_centring.Showing(*event);
    QDialog::showEvent(event);
}

bool CFontImageDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cboFallbackFont && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        contextMenuEvent(request);
        return request->isAccepted();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kanapix
