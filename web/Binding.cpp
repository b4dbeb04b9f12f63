// The page's way into the core: plain C functions over the same code the
// desktop runs (the edit box's rules, GeneratePicture, PrepareOutput,
// EncodePng, EncodeBmp). Strings go in as UTF-8. Every answer is the page's
// own, made for that call: JSON text to free(), or a PageBytes to kp_free().
// Nothing is kept from one call to the next but the picture, as the window
// keeps it.

#include "dialog/DialogTemplate.h"
#include "dialog/MenuTemplate.h"
#include "dialog/Messages.h"
#include "dialog/SaveMessages.h"
#include "export/BmpWriter.h"
#include "export/PictureFileName.h"
#include "export/PngWriter.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "render/picture/OutputPicture.h"
#include "render/text/SourceText.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kanapix {
namespace {

std::string Json(std::string_view s)
{
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string Json(const std::vector<std::string>& list)
{
    std::string out = "[";
    for (const std::string& item : list)
        out += (out.size() > 1 ? "," : "") + Json(item);
    return out + "]";
}

// An answer the page owns: a copy from malloc, which it frees.
char* Answer(const std::string& text)
{
    char* answer = static_cast<char*>(std::malloc(text.size() + 1));
    if (answer)
        std::memcpy(answer, text.c_str(), text.size() + 1);
    return answer;
}

// The picture of the last generation that made one, as the window keeps
// its canvas: what the preview shows and the files are made of.
GeneratedPicture& SessionPicture()
{
    static GeneratedPicture picture;
    return picture;
}

// Bytes made for the page, which it owns until it hands them to kp_free():
// a picture's RGBA pixels (width × height of them) or a file; or none, and
// the window's sentence for why. page.js reads it as five 32-bit words.
struct PageBytes {
    uint8_t* data;
    uint32_t size;
    int32_t width;
    int32_t height;
    const char* message; // static: not to be freed
};
static_assert(sizeof(PageBytes) == 5 * 4);

PageBytes* Bytes(const std::vector<uint8_t>& data, int width = 0, int height = 0)
{
    auto* bytes = static_cast<PageBytes*>(std::calloc(1, sizeof(PageBytes)));
    if (!bytes)
        return nullptr;
    bytes->data = static_cast<uint8_t*>(std::malloc(data.size()));
    if (!bytes->data) {
        std::free(bytes);
        return nullptr;
    }
    std::memcpy(bytes->data, data.data(), data.size());
    bytes->size = static_cast<uint32_t>(data.size());
    bytes->width = width;
    bytes->height = height;
    return bytes;
}

PageBytes* Refusal(const char* message)
{
    auto* bytes = static_cast<PageBytes*>(std::calloc(1, sizeof(PageBytes)));
    if (bytes)
        bytes->message = message;
    return bytes;
}

// The session's picture as it leaves the program; invalid without one.
CRgbaPicture Output(int scale, int margin, int transparent)
{
    return PrepareOutput(SessionPicture(), { .scale = scale, .margin = margin, .transparent = transparent != 0 });
}

} // namespace
} // namespace kanapix

using namespace kanapix;

extern "C" {

EMSCRIPTEN_KEEPALIVE void kp_free(PageBytes* bytes)
{
    if (bytes)
        std::free(bytes->data);
    std::free(bytes);
}

// The window's title and captions by the name of what they caption (the
// controls' ControlName, the preview menu's IDM_ names), and the menu's
// scales with the preview's tooltip for each.
EMSCRIPTEN_KEEPALIVE char* kp_texts()
{
    std::string captions;
    const auto add = [&](const char* name, std::string_view caption) {
        captions += (captions.empty() ? "" : ",") + Json(name) + ":" + Json(caption);
    };
    for (const ControlTemplate& control : kMainDialogControls)
        add(ControlName(control), control.caption);
    for (const MenuItemTemplate& item : { kMenuCopyPicture, kMenuScale, kMenuTransparent })
        add(item.idName, item.caption);
    std::string scales;
    for (const int scale : kMenuScales) {
        scales += (scales.empty() ? "" : ",");
        scales += "{\"scale\":" + std::to_string(scale) + ",\"caption\":" + Json(ScaleCaption(scale))
            + ",\"tooltip\":" + Json(PreviewScaleCaption(scale)) + "}";
    }
    return Answer("{\"title\":" + Json(kMainDialogCaption) + ",\"captions\":{" + captions + "},\"scales\":[" + scales + "]}");
}

// The face list of the families the browser has, and the item to preselect.
EMSCRIPTEN_KEEPALIVE char* kp_fonts()
{
    const std::vector<std::string> faces = ListFallbackFaces();
    return Answer("{\"faces\":" + Json(faces) + ",\"selected\":" + std::to_string(DefaultFallbackFaceIndex(faces)) + "}");
}

// Whether the edit box keeps this text as it is.
EMSCRIPTEN_KEEPALIVE int kp_keeps(const char* text)
{
    return !CheckSourceText(text);
}

// What of a paste or an input method's commit goes in, and what the box says
// of what it left out (empty when nothing was).
EMSCRIPTEN_KEEPALIVE char* kp_fit(const char* kept, const char* inserted)
{
    const SourceTextInsertion fit = FitSourceTextInsertion(kept, inserted);
    return Answer("{\"fitting\":" + Json(fit.fitting) + ",\"leftOut\":" + Json(DescribeLeftOut(fit)) + "}");
}

// "↓生成↓": the picture's size (0 x 0 after a failure) and the messages due,
// in order. The picture, or none, becomes the session's.
EMSCRIPTEN_KEEPALIVE char* kp_generate(const char* text, unsigned textRgb, unsigned backRgb, const char* face, int bold)
{
    GeneratedPicture& picture = SessionPicture();
    picture = {};
    GenerationInput input;
    input.sourceText = ToSourceText(text);
    input.style.textColor = ColorFromRgb(textRgb);
    input.style.backColor = ColorFromRgb(backRgb);
    input.style.fallbackFace = face;
    input.style.bold = bold != 0;
    GenerationResult result = GeneratePicture(input);
    std::vector<std::string> sentences;
    for (const GenerationMessage message : result.messages)
        sentences.emplace_back(GenerationSentence(message));
    const std::string messages = Json(sentences);
    int width = 0, height = 0;
    if (!result.IsEmpty()) {
        width = result.nPictureWidth;
        height = result.nPictureHeight;
        picture = static_cast<GeneratedPicture&&>(result);
    }
    return Answer("{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + ",\"messages\":" + messages + "}");
}

// The session's picture as it leaves the program (scaled, framed,
// transparent or not), as RGBA pixels for an ImageData.
EMSCRIPTEN_KEEPALIVE PageBytes* kp_output(int scale, int margin, int transparent)
{
    if (SessionPicture().IsEmpty())
        return Refusal(kMessageNoPicture);
    const CRgbaPicture output = Output(scale, margin, transparent);
    if (!output.IsValid())
        return Refusal(kMessageSaveFailed);
    const int width = output.Width();
    const int height = output.Height();
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    std::vector<Argb> row(static_cast<size_t>(width));
    uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        output.ReadRow(y, row.data());
        for (const Argb pixel : row) {
            *out++ = RedOf(ColorOf(pixel));
            *out++ = GreenOf(ColorOf(pixel));
            *out++ = BlueOf(ColorOf(pixel));
            *out++ = AlphaOf(pixel);
        }
    }
    return Bytes(rgba, width, height);
}

// The session's picture as a file, PNG as kanapix-render writes it or BMP
// (bmp != 0), or the window's sentence for why not.
EMSCRIPTEN_KEEPALIVE PageBytes* kp_file(int bmp, int scale, int margin, int transparent)
{
    if (SessionPicture().IsEmpty())
        return Refusal(kMessageNoPicture);
    const CRgbaPicture output = Output(scale, margin, transparent);
    if (!output.IsValid())
        return Refusal(kMessageSaveFailed);
    const Saved<std::vector<uint8_t>> file = bmp ? EncodeBmp(output) : EncodePng(output);
    if (!file)
        return Refusal(SaveErrorMessage(file.error()));
    return Bytes(*file);
}

// The name a picture of this text is saved under: its first line, made safe.
EMSCRIPTEN_KEEPALIVE char* kp_file_name(const char* text)
{
    return Answer(PictureFileName(text));
}

} // extern "C"
