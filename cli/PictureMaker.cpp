#include "cli/PictureMaker.h"

#include "cli/FaceCacheFile.h"
#include "cli/Translation.h"
#include "render/text/CodePoints.h"
#include "render/fonts/FallbackFont.h"
#include "render/fonts/FontEngine.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "render/text/SourceText.h"
#include "render/text/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace kanapix {

namespace {

// "U+1F600 (😀)"; control characters by their number alone.
std::string NameOf(char32_t c)
{
    return IsMessageControl(c) ? CodePointNumber(c) : CodePointNumber(c) + " (" + CodePointToUtf8(c) + ")";
}

// Why --font's face is not the one used, when it is not: a name no installed
// font has, or an installed face the font list does not offer (one that
// cannot draw Japanese, such as DejaVu Sans); empty when it is used.
std::string FaceWarning(const std::string& face, bool bold)
{
    const std::string used = CFallbackFont(face, bold).ResolvedFamily();
    if (!IsInstalledFamily(face))
        return used.empty() ? Fill(_("warning: no installed font is called '%1'; no installed font draws Japanese"), { face })
                            : Fill(_("warning: no installed font is called '%1'; used '%2' instead"), { face, used });
    // The font list's name for the face is one of the family's names; only
    // when it is not the one given are the others needed.
    if (used == face)
        return {};
    const std::vector<std::string> names = FamilyNames(face);
    if (std::find(names.begin(), names.end(), used) != names.end())
        return {};
    return used.empty()
        ? Fill(_("warning: '%1' cannot draw Japanese, so the font list does not offer it; no installed font draws Japanese"),
            { face })
        : Fill(_("warning: '%1' cannot draw Japanese, so the font list does not offer it; used '%2' instead"), { face, used });
}

std::string WhyRefused(const SourceTextProblem& check)
{
    using Problem = SourceTextProblem::Kind;
    switch (check.kind) {
    case Problem::NotUtf8:
        return Fill(_("the text is not UTF-8 (at byte %1)"), { std::to_string(check.byteOffset) });
    case Problem::HasNul:
        return Fill(_("the text holds a NUL (U+0000, at byte %1)"), { std::to_string(check.byteOffset) });
    case Problem::NoShiftJisForm:
        if (const char32_t standIn = FullWidthStandIn(check.offender))
            return Fill(_("the text holds %1, which Shift-JIS would turn into %2; type the full-width %3 instead"),
                { NameOf(check.offender), check.offender == 0xA5 ? "\\" : "~", NameOf(standIn) });
        return Fill(_("the text holds %1, which Shift-JIS cannot write"), { NameOf(check.offender) });
    case Problem::TooManyLines:
        return Fill(_("the text has %1 lines; a picture holds at most %2"),
            { std::to_string(check.lineCount), std::to_string(kMaxSourceTextLines) });
    case Problem::TooLong:
        return Fill(_("the text takes %1 bytes in Shift-JIS; at most %2 fit (a line break counts 2)"),
            { std::to_string(check.byteCount), std::to_string(kMaxSourceTextBytes) });
    }
    return {};
}

// What the layout told the window, as a line in the locale's language.
std::string GenerationProblem(GenerationMessage message)
{
    switch (message) {
    case GenerationMessage::LineTooWide:
        return _("a line is too wide for the picture; make the lines shorter");
    case GenerationMessage::NoSourceText:
        break;
    }
    return _("the text is empty");
}

} // namespace

void Complain(const std::string& what)
{
    std::cerr << "kanapix-render: " << OneLineText(what) << '\n';
}

CPictureMaker::CPictureMaker(const RenderOptions& options)
    : m_options(options)
{
}

CRgbaPicture CPictureMaker::Make(std::string_view utf8, std::vector<std::string>& problems)
{
    if (const std::optional<SourceTextProblem> problem = CheckSourceText(utf8)) {
        problems.push_back(WhyRefused(*problem));
        return {};
    }

    GenerationInput input;
    input.sourceText = ToSourceText(utf8);
    input.style.textColor = m_options.textColor;
    input.style.backColor = m_options.backColor;
    input.style.textAlpha = m_options.textAlpha;
    input.style.backAlpha = m_options.backAlpha;
    input.style.bold = m_options.bold;
    const bool needsFont = NeedsFallbackFont(input.sourceText);
    // Starting the cache forgets the faces found so far: once a run, before the first.
    if (needsFont && !m_cacheStarted) {
        m_cacheStarted = true;
        m_cachePath = FaceCachePath();
        if (!m_cachePath.empty())
            StartFaceCache(m_cachePath);
    }
    if (m_options.face)
        input.style.fallbackFace = *m_options.face;
    else if (needsFont)
        input.style.fallbackFace = DefaultFace();

    // Asked only when the face was needed, and through the cache like the face itself.
    if (m_options.face && needsFont && !m_faceChecked) {
        m_faceChecked = true;
        if (std::string warning = FaceWarning(*m_options.face, m_options.bold); !warning.empty())
            problems.push_back(std::move(warning));
    }
    if (needsFont) {
        if (const std::optional<char32_t> missing = FirstCharacterNoFontDraws(input.sourceText, input.style.fallbackFace, input.style.bold)) {
            problems.push_back(Fill(_("no installed font can draw %2 (%1); install a Japanese font, such as fonts-ipafont-gothic"),
                { CodePointToUtf8(*missing), CodePointNumber(*missing) }));
            return {};
        }
    }
    const GenerationResult picture = GeneratePicture(input);
    for (const GenerationMessage message : picture.messages)
        problems.push_back(GenerationProblem(message));
    return PrepareOutput(picture, { .scale = m_options.scale, .margin = m_options.margin, .transparent = m_options.transparent });
}

void CPictureMaker::Finish()
{
    if (!m_cachePath.empty())
        StoreFaceCache(m_cachePath);
    m_cachePath.clear();
}

} // namespace kanapix
