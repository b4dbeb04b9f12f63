#pragma once

#include "render/CanvasSize.h"
#include "render/Color.h"
#include "render/DibCanvas.h"
#include "render/Picture.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

constexpr int kLinePitch = 24;

struct GenerationInput {
    std::string sourceText; // Shift-JIS (CP932) bytes, line breaks CR LF
    Color textColor { kBlack };
    Color backColor { kWhite };
    std::string fallbackFace; // UTF-8 family name; empty: the default face
    bool bold { false };
};

// What generation tells the user, in the order it falls due; each caller
// words it in its own language.
enum class GenerationMessage {
    LineTooWide, // a line runs past the right edge, or a fourth line begins
    NoSourceText, // nothing to draw
};

struct GenerationResult {
    CDibCanvas canvas; // 400 x 72 after success, empty after a failure
    int nPictureWidth { 0 };
    int nPictureHeight { 0 };
    std::vector<GenerationMessage> messages; // in order

    // The picture: the top-left nPictureWidth x nPictureHeight of the
    // canvas; invalid after a failure.
    CPicture Picture() const { return CPicture(canvas, nPictureWidth, nPictureHeight); }
};

// Called when a message is due, before the run goes on; the canvas is as it
// stands at that moment (what a preview shows while the message is up).
using MessageSink = std::function<void(GenerationMessage message, const CDibCanvas& canvas)>;

// Lays out and draws the text. The picture is the rectangle (0, 0) to
// (nPictureWidth, nPictureHeight) of the canvas.
GenerationResult GeneratePicture(const GenerationInput& input, const MessageSink& onMessage = {});

// True when some character of the source text has no glyph: only then does
// the fallback face matter, and only then need the font engine start.
bool NeedsFallbackFont(std::string_view sourceText);

// The first character of the source text that neither a glyph nor any
// installed face can draw (it would come out as an empty box), in the face
// the font list's item names (empty: the default face); nothing when all can.
std::optional<char32_t> FirstCharacterNoFontDraws(std::string_view sourceText, const std::string& face, bool bold);

} // namespace kanapix
