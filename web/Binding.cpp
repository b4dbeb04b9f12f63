// The page's way into the core: plain C functions over the same code the
// desktop runs (the edit box's rules, GeneratePicture, PrepareOutput,
// EncodePng, EncodeBmp). Strings go in as UTF-8 and answers come back as JSON.

#include "dialog/DialogTemplate.h"
#include "dialog/Messages.h"
#include "export/BmpWriter.h"
#include "export/PictureFileName.h"
#include "export/PngWriter.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "render/picture/OutputPicture.h"
#include "render/text/SourceText.h"
#include "web/WebFonts.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>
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

// Each answer stays alive until the next call of its kind.
const char* Answer(std::string text)
{
    static std::string answer;
    answer = std::move(text);
    return answer.c_str();
}

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1)
        lines.emplace_back(text.substr(start, at - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

struct Session {
    GeneratedPicture picture; // the last successful generation
    CRgbaPicture output;
    std::vector<uint8_t> bytes;
};

Session& Current()
{
    static Session session;
    return session;
}

} // namespace
} // namespace kanapix

using namespace kanapix;

extern "C" {

// The window's captions, limits and messages, so that the page shows the
// desktop's texts and keeps its limits.
EMSCRIPTEN_KEEPALIVE const char* kp_texts()
{
    std::string controls = "[";
    for (const ControlTemplate& control : kMainDialogControls) {
        controls += (controls.size() > 1 ? "," : "");
        controls += "{\"id\":" + Json(control.idName) + ",\"caption\":" + Json(control.caption) + "}";
    }
    controls += "]";
    return Answer("{\"title\":" + Json(kMainDialogCaption) + ",\"controls\":" + controls
        + ",\"maxBytes\":" + std::to_string(kMaxSourceTextBytes) + ",\"maxLines\":" + std::to_string(kMaxSourceTextLines)
        + ",\"maxScale\":" + std::to_string(kMaxOutputScale)
        + ",\"messages\":{\"noPicture\":" + Json(kMessageNoPicture) + ",\"unsupportedFormat\":" + Json(kMessageUnsupportedFormat)
        + ",\"bmpNotTransparent\":" + Json(kMessageBmpNotTransparent) + ",\"saveFailed\":" + Json(kMessageSaveFailed) + ",\"lineTooWide\":" + Json(kMessageLineTooWide)
        + ",\"noSourceText\":" + Json(kMessageNoSourceText) + "}}");
}

// The families the page found, one a line: the names the list shows for it
// (tab-separated, the first shown), a tab, and the CSS name. Answers the face
// list and the item to preselect.
EMSCRIPTEN_KEEPALIVE const char* kp_fonts(const char* found)
{
    std::vector<BrowserFamily> families;
    for (const std::string& line : Lines(found)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t at; (at = line.find('\t', start)) != std::string::npos; start = at + 1)
            fields.push_back(line.substr(start, at - start));
        fields.push_back(line.substr(start));
        if (fields.size() < 2 || fields.front().empty())
            continue;
        BrowserFamily family;
        family.css = fields.back();
        fields.pop_back();
        family.names = fields;
        families.push_back(std::move(family));
    }
    SetBrowserFamilies(std::move(families));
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
EMSCRIPTEN_KEEPALIVE const char* kp_fit(const char* kept, const char* inserted)
{
    const SourceTextInsertion fit = FitSourceTextInsertion(kept, inserted);
    return Answer("{\"fitting\":" + Json(fit.fitting) + ",\"leftOut\":" + Json(DescribeLeftOut(fit)) + "}");
}

// "↓生成↓": the picture's size (0 x 0 after a failure) and the messages due,
// in order.
EMSCRIPTEN_KEEPALIVE const char* kp_generate(const char* text, unsigned textRgb, unsigned backRgb, const char* face, int bold)
{
    Session& session = Current();
    session.picture = {};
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
        session.picture = static_cast<GeneratedPicture&&>(result);
    }
    return Answer("{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + ",\"messages\":" + messages + "}");
}

// The last picture as it leaves the program (scaled, framed, transparent
// or not), as RGBA bytes for an ImageData; null without a picture.
EMSCRIPTEN_KEEPALIVE const uint8_t* kp_output(int scale, int margin, int transparent)
{
    Session& session = Current();
    session.bytes.clear();
    session.output = PrepareOutput(session.picture, { .scale = scale, .margin = margin, .transparent = transparent != 0 });
    if (!session.output.IsValid())
        return nullptr;
    const int width = session.output.Width();
    const int height = session.output.Height();
    session.bytes.resize(static_cast<size_t>(width) * height * 4);
    std::vector<Argb> row(static_cast<size_t>(width));
    uint8_t* out = session.bytes.data();
    for (int y = 0; y < height; ++y) {
        session.output.ReadRow(y, row.data());
        for (const Argb pixel : row) {
            *out++ = RedOf(ColorOf(pixel));
            *out++ = GreenOf(ColorOf(pixel));
            *out++ = BlueOf(ColorOf(pixel));
            *out++ = AlphaOf(pixel);
        }
    }
    return session.bytes.data();
}

EMSCRIPTEN_KEEPALIVE int kp_output_width() { return Current().output.IsValid() ? Current().output.Width() : 0; }
EMSCRIPTEN_KEEPALIVE int kp_output_height() { return Current().output.IsValid() ? Current().output.Height() : 0; }

// The output of the last kp_output() as a PNG file, as kanapix-render writes it.
EMSCRIPTEN_KEEPALIVE const uint8_t* kp_png()
{
    Session& session = Current();
    Saved<std::vector<uint8_t>> png = session.output.IsValid() ? EncodePng(session.output) : SaveError::FromErrno(EINVAL);
    session.bytes = png ? std::move(*png) : std::vector<uint8_t> {};
    return session.bytes.empty() ? nullptr : session.bytes.data();
}

// The output of the last kp_output() as a BMP file; null when it has any
// transparency, which BMP cannot hold.
EMSCRIPTEN_KEEPALIVE const uint8_t* kp_bmp()
{
    Session& session = Current();
    if (!session.output.IsValid())
        return nullptr;
    Saved<std::vector<uint8_t>> bmp = EncodeBmp(session.output);
    session.bytes = bmp ? std::move(*bmp) : std::vector<uint8_t> {};
    return session.bytes.empty() ? nullptr : session.bytes.data();
}

// The name a picture of this text is saved under: its first line, made safe.
EMSCRIPTEN_KEEPALIVE const char* kp_file_name(const char* text)
{
    return Answer(PictureFileName(text));
}

EMSCRIPTEN_KEEPALIVE int kp_bytes_size() { return static_cast<int>(Current().bytes.size()); }

} // extern "C"
