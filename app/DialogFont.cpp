#include "app/DialogFont.h"

#include "app/DialogTemplate.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

namespace kanapix {

namespace {

// Proportional gothic faces drawn for Japanese screen text, closest first.
// IPAPGothic keeps the metrics of the Windows P gothic that MS UI Gothic
// shares its glyphs with.
const char* const kStandIns[] = {
    "IPAPGothic",
    "IPAexGothic",
    "VL PGothic",
    "TakaoPGothic",
    "Noto Sans CJK JP",
    "Source Han Sans JP",
};

QString FontconfigMatch(const char* family)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString name;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        name = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return name;
}

} // namespace

QString MainDialogFontFamily(const QStringList& installedFamilies)
{
    const auto installed = [&](const QString& family) { return installedFamilies.contains(family, Qt::CaseInsensitive); };
    if (installed(QString::fromUtf8(kMainDialogFontFace)))
        return QString::fromUtf8(kMainDialogFontFace);
    for (const char* family : kStandIns) {
        if (installed(QString::fromUtf8(family)))
            return QString::fromUtf8(family);
    }
    return FontconfigMatch(kMainDialogFontFace);
}

QFont MainDialogFont()
{
    QFont font(MainDialogFontFamily(QFontDatabase::families()));
    font.setPointSize(kMainDialogFontPoints);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace kanapix
