#pragma once

#include <array>

namespace kanapix {

// Identifiers of the main dialog, its icon and its controls.
enum ResourceId : int {
    IDC_STATIC = -1,
    IDCANCEL = 2,
    IDD_MAIN_DIALOG = 102,
    IDI_APP_ICON = 190,
    IDC_SOURCE_TEXT = 1000,
    IDC_PREVIEW = 1001,
    IDC_GENERATE = 1002,
    IDC_TEXT_COLOR = 1003,
    IDC_BACK_COLOR = 1004,
    IDC_TEXT_SWATCH = 1005,
    IDC_BACK_SWATCH = 1006,
    IDC_RESET_DEFAULTS = 1007,
    IDC_SAVE = 1010,
    IDC_FORMAT_PNG = 1011,
    IDC_FORMAT_BMP = 1012,
    IDC_FALLBACK_FONT = 1013,
    IDC_BOLD = 1014,
};

enum class ControlKind {
    PushButton,
    Label,
    EditBox,
    BlackFrame, // an empty frame with a black outline and a sunken edge
    WhiteFrame, // an empty frame with a white outline
    GroupBox,
    RadioButton,
    ComboBox,
    CheckBox,
};

// One control of the dialog. Position and size are in dialog units: a
// quarter of the dialog font's average character width across, an eighth
// of its character height down.
struct ControlTemplate {
    int id;
    const char* idName; // also the control's objectName
    ControlKind kind;
    const char* caption; // UTF-8; empty for none
    int x, y, cx, cy;
    bool tabStop;
    // A label's or group box's own name, by which the page finds its caption
    // (its idName is IDC_STATIC, as every one's is); empty for the rest.
    const char* staticName;
};

// The name that tells the control from every other: its idName, or a
// label's or group box's own.
constexpr const char* ControlName(const ControlTemplate& control)
{
    return *control.staticName ? control.staticName : control.idName;
}

inline constexpr const char* kMainDialogCaption = "みょんぺです";
inline constexpr int kMainDialogWidthDu = 246;
inline constexpr int kMainDialogHeightDu = 188;
inline constexpr const char* kMainDialogFontFace = "MS UI Gothic";
inline constexpr int kMainDialogFontPoints = 9;

// Creation order, which is also the tab order. The combo box's height
// includes its opened list.
inline constexpr std::array<ControlTemplate, 23> kMainDialogControls { {
    { IDCANCEL, "IDCANCEL", ControlKind::PushButton, "閉じる", 7, 167, 50, 14, true, "" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "変換する文：", 7, 7, 36, 8, false, "IDC_SOURCE_TEXT_LABEL" },
    { IDC_SOURCE_TEXT, "IDC_SOURCE_TEXT", ControlKind::EditBox, "", 7, 15, 83, 39, true, "" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "プレビュー：", 7, 80, 30, 8, false, "IDC_PREVIEW_LABEL" },
    { IDC_PREVIEW, "IDC_PREVIEW", ControlKind::BlackFrame, "", 7, 88, 232, 52, false, "" },
    { IDC_GENERATE, "IDC_GENERATE", ControlKind::PushButton, "↓生成↓", 23, 61, 50, 14, true, "" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::GroupBox, "オプション", 97, 7, 142, 69, false, "IDC_OPTIONS_GROUP" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "色：", 103, 19, 11, 8, false, "IDC_COLOR_LABEL" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "非変換文字のフォント：", 160, 19, 63, 8, false, "IDC_FALLBACK_FONT_LABEL" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "文字色", 104, 31, 22, 8, false, "IDC_TEXT_COLOR_LABEL" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "背景色", 104, 46, 22, 8, false, "IDC_BACK_COLOR_LABEL" },
    { IDC_TEXT_COLOR, "IDC_TEXT_COLOR", ControlKind::PushButton, "...", 145, 28, 9, 11, true, "" },
    { IDC_BACK_COLOR, "IDC_BACK_COLOR", ControlKind::PushButton, "...", 145, 43, 9, 11, true, "" },
    { IDC_TEXT_SWATCH, "IDC_TEXT_SWATCH", ControlKind::WhiteFrame, "", 127, 29, 15, 10, false, "" },
    { IDC_BACK_SWATCH, "IDC_BACK_SWATCH", ControlKind::WhiteFrame, "", 127, 44, 15, 10, false, "" },
    { IDC_RESET_DEFAULTS, "IDC_RESET_DEFAULTS", ControlKind::PushButton, "既定値に戻す", 104, 58, 50, 14, true, "" },
    { IDC_SAVE, "IDC_SAVE", ControlKind::PushButton, "保存", 7, 147, 50, 14, true, "" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::GroupBox, "保存オプション", 69, 144, 170, 37, false, "IDC_SAVE_OPTIONS_GROUP" },
    { IDC_STATIC, "IDC_STATIC", ControlKind::Label, "ファイル形式：", 84, 160, 38, 8, false, "IDC_FORMAT_LABEL" },
    { IDC_FORMAT_PNG, "IDC_FORMAT_PNG", ControlKind::RadioButton, "PNG形式", 128, 160, 39, 10, false, "" },
    { IDC_FORMAT_BMP, "IDC_FORMAT_BMP", ControlKind::RadioButton, "BMP形式", 179, 160, 39, 10, false, "" },
    { IDC_FALLBACK_FONT, "IDC_FALLBACK_FONT", ControlKind::ComboBox, "", 164, 28, 68, 153, true, "" },
    { IDC_BOLD, "IDC_BOLD", ControlKind::CheckBox, "太字", 168, 44, 25, 10, true, "" },
} };

} // namespace kanapix
