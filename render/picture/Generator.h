#pragma once

#include "render/canvas/CanvasSize.h"
#include "render/canvas/Color.h"
#include "render/canvas/DibCanvas.h"
#include "render/picture/GeneratedPicture.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kanapix {

constexpr int kLinePitch = 24;

struct GenerationInput {
    std::string sourceText; // Shift-JIS (CP932) bytes, line breaks CR LF
    PictureStyle style;
};

// What generation tells the user, in the order it falls due; each caller
// words it in its own language.
enum class GenerationMessage {
    LineTooWide, // a line runs past the right edge, or a fourth line begins
    NoSourceText, // nothing to draw
};

// The picture (empty after a failure, its style the input's) and what was
// said on the way. Callers keep the picture and let the messages go.
struct GenerationResult : GeneratedPicture {
    std::vector<GenerationMessage> messages; // in order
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
