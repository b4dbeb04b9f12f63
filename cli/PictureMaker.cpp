#include "cli/PictureMaker.h"

#include "export/ImageFormat.h"
#include "export/SaveMessages.h"
#include "export/SavePicture.h"
#include "cli/FaceCacheFile.h"
#include "render/CodePoints.h"
#include "render/FallbackFont.h"
#include "render/FontList.h"
#include "render/Generator.h"
#include "render/SourceText.h"
#include "render/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace kanapix {

namespace {

// "U+1F600 (😀)"; control characters by their number alone.
std::string NameOf(char32_t c)
{
    return IsControl(c) ? CodePointNumber(c) : CodePointNumber(c) + " (" + CodePointToUtf8(c) + ")";
}

// Why --font's face is not the one used, when it is not: a name no installed
// font has, or an installed face the font list does not offer (one that
// cannot draw Japanese, such as DejaVu Sans); empty when it is used.
std::string FaceWarning(const std::string& face, bool bold)
{
    const std::string used = CFallbackFont(face, bold).ResolvedFamily();
    const std::string instead = used.empty() ? std::string("no installed font draws Japanese") : "used '" + used + "' instead";
    if (!CFallbackFont::IsInstalledFamily(face))
        return "warning: no installed font is called '" + face + "'; " + instead;
    // The font list's name for the face is one of the family's names; only
    // when it is not the one given does fontconfig need asking.
    if (used == face)
        return {};
    const std::vector<std::string> names = InstalledFamilyNames(face);
    if (std::find(names.begin(), names.end(), used) != names.end())
        return {};
    return "warning: '" + face + "' cannot draw Japanese, so the font list does not offer it; " + instead;
}

std::string WhyRefused(const SourceTextCheck& check)
{
    using Problem = SourceTextCheck::Problem;
    switch (check.problem) {
    case Problem::NotUtf8:
        return "the text is not UTF-8 (at byte " + std::to_string(check.byteOffset) + ")";
    case Problem::HasNul:
        return "the text holds a NUL (U+0000, at byte " + std::to_string(check.byteOffset) + ")";
    case Problem::NoShiftJisForm:
        if (const char32_t standIn = FullWidthStandIn(check.offender))
            return "the text holds " + NameOf(check.offender) + ", which Shift-JIS would turn into "
                + (check.offender == 0xA5 ? "\\" : "~") + "; type the full-width " + NameOf(standIn) + " instead";
        return "the text holds " + NameOf(check.offender) + ", which Shift-JIS cannot write";
    case Problem::TooManyLines:
        return "the text has " + std::to_string(check.lineCount) + " lines; a picture holds at most "
            + std::to_string(kMaxSourceTextLines);
    case Problem::TooLong:
        return "the text takes " + std::to_string(check.byteCount) + " bytes in Shift-JIS; at most "
            + std::to_string(kMaxSourceTextBytes) + " fit (a line break counts 2)";
    case Problem::None:
        break;
    }
    return {};
}

} // namespace

void Complain(const std::string& what)
{
    std::cerr << "kanapix-render: " << OneLineText(what) << '\n';
}

std::string_view FirstLine(std::string_view message)
{
    return message.substr(0, message.find('\n'));
}

std::string OutputFileProblem(const std::string& path, const RenderOptions& options)
{
    const std::optional<ImageFormat> format = options.format ? options.format : FormatFromFileName(path);
    if (!format)
        return std::string(FirstLine(kMessageUnsupportedFormat)) + " " + path + ": the name must end in ."
            + kImageExtensions[0] + " or ." + kImageExtensions[1] + ", or --format must say which";
    if (*format == ImageFormat::Bmp && (options.transparent || options.textAlpha != 255 || options.backAlpha != 255))
        return std::string(FirstLine(kMessageBmpNotTransparent)) + " " + path + ": BMP cannot be transparent; write a .png file, or "
            + (options.transparent ? "leave out --transparent" : "give opaque colours");
    return {};
}

std::string SaveFailure(const SaveResult& saved, const std::string& path)
{
    std::string why;
    switch (saved.notAFile) {
    case NotAFile::Socket:
        why = "a socket, which takes no picture";
        break;
    case NotAFile::BlockDevice:
        why = "a block device, which a picture would overwrite; write to a file";
        break;
    case NotAFile::Terminal:
        why = "a terminal; redirect it, or write to a file";
        break;
    case NotAFile::None:
        if (saved.systemError != 0)
            why = std::strerror(saved.systemError);
        break;
    }
    return std::string(FirstLine(saved.message)) + (why.empty() ? std::string() : " " + path + ": " + why);
}

CPictureMaker::CPictureMaker(const RenderOptions& options, CFileSystem& fileSystem)
    : m_options(options)
    , m_fileSystem(fileSystem)
{
}

CRgbaPicture CPictureMaker::Make(std::string_view utf8, std::vector<std::string>& problems)
{
    SourceTextCheck source = ToSourceText(utf8);
    if (source.problem != SourceTextCheck::Problem::None) {
        problems.push_back(WhyRefused(source));
        return {};
    }

    GenerationInput input;
    input.sourceText = std::move(source.sjis);
    input.textColor = m_options.textColor;
    input.backColor = m_options.backColor;
    input.bold = m_options.bold;
    const bool needsFont = NeedsFallbackFont(input.sourceText);
    // Starting the cache forgets the faces found so far: once a run, before the first.
    if (needsFont && !m_cacheStarted) {
        m_cacheStarted = true;
        m_cachePath = FaceCachePath();
        if (!m_cachePath.empty())
            StartFaceCache(m_cachePath);
    }
    if (m_options.face)
        input.fallbackFace = *m_options.face;
    else if (needsFont)
        input.fallbackFace = CFallbackFont::DefaultFace();

    // Asked only when the face was needed, and through the cache like the face itself.
    if (m_options.face && needsFont && !m_faceChecked) {
        m_faceChecked = true;
        if (std::string warning = FaceWarning(*m_options.face, m_options.bold); !warning.empty())
            problems.push_back(std::move(warning));
    }
    if (needsFont) {
        if (const std::optional<char32_t> missing = FirstCharacterNoFontDraws(input.sourceText, input.fallbackFace, input.bold)) {
            problems.push_back("no installed font can draw " + NameOf(*missing)
                + "; install a Japanese font, such as fonts-ipafont-gothic");
            return {};
        }
    }
    const GenerationResult picture = GeneratePicture(input);
    for (const std::string& message : picture.messages)
        problems.emplace_back(FirstLine(message));
    if (picture.canvas.IsNull())
        return {};
    return PrepareOutput(picture.Picture(), { .scale = m_options.scale, .margin = m_options.margin,
        .transparent = m_options.transparent, .textColor = m_options.textColor, .backColor = m_options.backColor,
        .textAlpha = m_options.textAlpha, .backAlpha = m_options.backAlpha });
}

bool CPictureMaker::Save(std::string_view utf8, const std::string& path, std::vector<std::string>& problems)
{
    const CRgbaPicture picture = Make(utf8, problems);
    if (!picture.IsValid())
        return false;
    const SaveResult saved = WriteEncodedFile(EncodeFile(picture, path, m_options.format), path, m_fileSystem);
    if (saved.status != SaveStatus::Saved) {
        problems.push_back(SaveFailure(saved, path));
        return false;
    }
    return true;
}

void CPictureMaker::Finish()
{
    if (!m_cachePath.empty())
        StoreFaceCache(m_cachePath);
    m_cachePath.clear();
}

} // namespace kanapix
