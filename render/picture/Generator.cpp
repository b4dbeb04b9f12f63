#include "render/picture/Generator.h"

#include "render/fonts/FallbackFont.h"
#include "render/fonts/FontList.h"
#include "render/glyphs/GlyphFont.h"
#include "render/text/TextEncoding.h"

#include <algorithm>

namespace kanapix {

namespace {

constexpr int kMargin = 1;
constexpr int kRightLimit = 399;
constexpr int kBottomLimit = 72;
constexpr int kFallbackLift = 1;
constexpr char kCarriageReturn = '\r';

// One step of the walk through source text: a line break (a CR and the byte
// after it, which is passed over unexamined), or one character of one or two
// bytes (a lead byte at the very end stands alone).
struct SourceStep {
    bool lineBreak { false };
    std::string_view character;
};

SourceStep NextStep(std::string_view text, size_t& index)
{
    const auto b = static_cast<unsigned char>(text[index]);
    if (b == kCarriageReturn) {
        index += 2;
        return { true, {} };
    }
    const size_t length = std::min<size_t>(Cp932CharLength(b), text.size() - index);
    const std::string_view character = text.substr(index, length);
    index += length;
    return { false, character };
}

} // namespace

bool NeedsFallbackFont(std::string_view sourceText)
{
    for (size_t index = 0; index < sourceText.size();) {
        const SourceStep step = NextStep(sourceText, index);
        int voicingMark = 0;
        if (!step.lineBreak && LookupGlyph(step.character, voicingMark) == 0)
            return true;
    }
    return false;
}

std::optional<char32_t> FirstCharacterNoFontDraws(std::string_view sourceText, const std::string& face, bool bold)
{
    std::optional<CFallbackFont> fallback; // started only for a character without a glyph
    for (size_t index = 0; index < sourceText.size();) {
        const SourceStep step = NextStep(sourceText, index);
        int voicingMark = 0;
        if (step.lineBreak || LookupGlyph(step.character, voicingMark) != 0)
            continue;
        if (!fallback)
            fallback.emplace(face.empty() ? kDefaultFallbackFace : face, bold);
        if (!fallback->CanDraw(step.character))
            return Cp932CharToCodePoint(step.character);
    }
    return std::nullopt;
}

namespace {

// Where the next character goes, and how far right the lines so far reached.
struct Pen {
    int x { kMargin };
    int lineTop { kMargin };
    int pictureWidth { 0 };
};

// Draws one character at the pen and moves the pen past it; false when it
// runs past the right limit (a glyph is drawn first and found too wide
// after, a fallback character is measured first and not drawn).
bool DrawAtPen(CDibCanvas& canvas, CFallbackFont& fallback, std::string_view character, Pen& pen, const GenerationInput& input)
{
    int voicingMark = 0;
    const int glyph = LookupGlyph(character, voicingMark);
    if (glyph == 0) {
        const int width = fallback.MeasureCharacter(character);
        if (pen.x + width > kRightLimit)
            return false;
        fallback.DrawCharacter(canvas, pen.x, pen.lineTop - kFallbackLift, character, input.style.textColor, input.style.backColor);
        pen.x += width;
        return true;
    }
    pen.x += DrawGlyph(canvas, glyph, pen.x, pen.lineTop, input.style.textColor);
    if (pen.x > kRightLimit)
        return false;
    if (voicingMark != 0) {
        const int mark = voicingMark == 1 ? kVoicedMarkGlyph : kSemiVoicedMarkGlyph;
        pen.x += DrawGlyph(canvas, mark, pen.x, pen.lineTop, input.style.textColor);
        if (pen.x > kRightLimit)
            return false;
    }
    return true;
}

} // namespace

GenerationResult GeneratePicture(const GenerationInput& input, const MessageSink& onMessage)
{
    GenerationResult result;
    result.style = input.style;
    CDibCanvas& canvas = result.canvas;
    canvas.Create(kCanvasWidth, kCanvasHeight);
    canvas.FillRect(0, 0, canvas.GetWidth(), canvas.GetHeight(), input.style.backColor);

    // Opening the font engine is deferred to the first character without a glyph.
    CFallbackFont fallback(input.style.fallbackFace.empty() ? kDefaultFallbackFace : input.style.fallbackFace, input.style.bold);

    const std::string& text = input.sourceText;
    Pen pen;
    bool failed = false;
    for (size_t index = 0; index < text.size() && !failed;) {
        const SourceStep step = NextStep(text, index);
        if (!step.lineBreak) {
            failed = !DrawAtPen(canvas, fallback, step.character, pen, input);
            continue;
        }
        pen.pictureWidth = std::max(pen.pictureWidth, pen.x);
        pen.x = kMargin;
        pen.lineTop += kLinePitch;
        failed = pen.lineTop > kBottomLimit;
    }

    result.nPictureHeight = pen.lineTop + kLinePitch - 1;
    result.nPictureWidth = std::max(pen.pictureWidth, pen.x) - 1;

    const auto tell = [&](GenerationMessage message) {
        result.messages.push_back(message);
        if (onMessage)
            onMessage(message, canvas);
        // Whatever was drawn before the failure is not to be mistaken for a picture.
        canvas.FillRect(0, 0, kCanvasWidth, kCanvasHeight, kWhite);
    };
    if (failed)
        tell(GenerationMessage::LineTooWide);
    if (result.nPictureWidth == 0) {
        tell(GenerationMessage::NoSourceText);
        failed = true;
    }
    if (failed)
        canvas.Destroy();
    return result;
}

} // namespace kanapix
