// glyphart: draws the first draft of kanapix's glyph pixel art from an
// outline font. The drafts are then edited by hand; this tool is not part of
// the build and its output is never used unedited.
//
// Build and run (needs libfreetype-dev and fonts-mplus):
//   g++ -std=c++20 -O2 $(pkg-config --cflags freetype2) -o /tmp/glyphart
//       tools/glyphart/glyphart.cpp $(pkg-config --libs freetype2)
//   /tmp/glyphart OUTDIR [FONT.otf] [skeleton|fill]
// It writes OUTDIR/<id>-<sound>.txt for all 61 glyphs.
//
// "skeleton" (the default) thins each rendered outline to a one-pixel centre
// line at high resolution and redraws that line with a 2x2 pen in the glyph's
// box, which gives every stroke the same 2-pixel weight. "fill" instead
// area-samples the outline into the box and thresholds it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

enum class Kind { Full, Small, Voiced, SemiVoiced, LongVowel, FullStop, OpenBracket, CloseBracket };

struct Entry {
    int id;
    int width;
    const char* sound;
    char32_t codepoint;
    const char* utf8;
    Kind kind;
};

const Entry kEntries[] = {
    { 129, 20, "yu", U'ゆ', "ゆ", Kind::Full },
    { 130, 20, "a", U'あ', "あ", Kind::Full },
    { 131, 14, "long-vowel", U'ー', "ー", Kind::LongVowel },
    // M+ has only the combining forms of the two marks
    { 132, 6, "dakuten", U'\u3099', "゛", Kind::Voiced },
    { 133, 20, "e", U'え', "え", Kind::Full },
    { 134, 20, "ha", U'は', "は", Kind::Full },
    { 135, 16, "he", U'へ', "へ", Kind::Full },
    { 136, 22, "hi", U'ひ', "ひ", Kind::Full },
    { 137, 20, "ho", U'ほ', "ほ", Kind::Full },
    { 138, 22, "fu", U'ふ', "ふ", Kind::Full },
    { 139, 10, "i", U'い', "い", Kind::Full },
    { 140, 16, "ka", U'か', "か", Kind::Full },
    { 141, 20, "open-bracket", U'「', "「", Kind::OpenBracket },
    { 142, 20, "close-bracket", U'」', "」", Kind::CloseBracket },
    { 143, 22, "ke", U'け', "け", Kind::Full },
    { 144, 18, "ki", U'き', "き", Kind::Full },
    { 145, 18, "ko", U'こ', "こ", Kind::Full },
    { 146, 6, "ku", U'く', "く", Kind::Full },
    { 147, 16, "ma", U'ま', "ま", Kind::Full },
    { 148, 14, "full-stop", U'。', "。", Kind::FullStop },
    { 149, 20, "me", U'め', "め", Kind::Full },
    { 150, 22, "mi", U'み', "み", Kind::Full },
    { 151, 10, "mo", U'も', "も", Kind::Full },
    { 152, 22, "mu", U'む', "む", Kind::Full },
    { 153, 18, "na", U'な', "な", Kind::Full },
    { 154, 22, "ne", U'ね', "ね", Kind::Full },
    { 155, 20, "ni", U'に', "に", Kind::Full },
    { 156, 20, "n", U'ん', "ん", Kind::Full },
    { 157, 22, "no", U'の', "の", Kind::Full },
    { 158, 22, "nu", U'ぬ', "ぬ", Kind::Full },
    { 159, 20, "o", U'お', "お", Kind::Full },
    { 160, 10, "handakuten", U'\u309A', "゜", Kind::SemiVoiced },
    { 161, 16, "ra", U'ら', "ら", Kind::Full },
    { 162, 22, "re", U'れ', "れ", Kind::Full },
    { 163, 8, "ri", U'り', "り", Kind::Full },
    { 164, 18, "ro", U'ろ', "ろ", Kind::Full },
    { 165, 20, "ru", U'る', "る", Kind::Full },
    { 166, 18, "sa", U'さ', "さ", Kind::Full },
    { 167, 22, "se", U'せ', "せ", Kind::Full },
    { 168, 8, "shi", U'し', "し", Kind::Full },
    { 169, 16, "small-a", U'ぁ', "ぁ", Kind::Small },
    { 170, 16, "small-e", U'ぇ', "ぇ", Kind::Small },
    { 171, 10, "small-i", U'ぃ', "ぃ", Kind::Small },
    { 172, 16, "small-o", U'ぉ', "ぉ", Kind::Small },
    { 173, 14, "small-tsu", U'っ', "っ", Kind::Small },
    { 174, 16, "small-u", U'ぅ', "ぅ", Kind::Small },
    { 175, 16, "small-ya", U'ゃ', "ゃ", Kind::Small },
    { 176, 12, "small-yo", U'ょ', "ょ", Kind::Small },
    { 177, 16, "small-yu", U'ゅ', "ゅ", Kind::Small },
    { 178, 20, "so", U'そ', "そ", Kind::Full },
    { 179, 22, "su", U'す', "す", Kind::Full },
    { 180, 18, "ta", U'た', "た", Kind::Full },
    { 181, 20, "te", U'て', "て", Kind::Full },
    { 182, 12, "chi", U'ち', "ち", Kind::Full },
    { 183, 12, "to", U'と', "と", Kind::Full },
    { 184, 20, "tsu", U'つ', "つ", Kind::Full },
    { 185, 20, "u", U'う', "う", Kind::Full },
    { 186, 22, "wa", U'わ', "わ", Kind::Full },
    { 187, 18, "wo", U'を', "を", Kind::Full },
    { 188, 22, "ya", U'や', "や", Kind::Full },
    { 189, 14, "yo", U'よ', "よ", Kind::Full },
};

constexpr int kHeight = 22;
constexpr int kEm = 480; // render size in pixels per em

// A rendered glyph: ink bitmap in font pixels, y growing downwards,
// with the position of its top-left pixel relative to the pen origin.
struct Raster {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0; // baseline-relative, positive upwards
    std::vector<unsigned char> ink;
    bool At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && ink[y * width + x];
    }
};

Raster Render(FT_Face face, char32_t cp)
{
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
        std::cerr << "glyphart: font lacks U+" << std::hex << static_cast<unsigned>(cp) << '\n';
        std::exit(1);
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    Raster r;
    // one pixel of paper around the ink keeps the thinning simple
    r.width = static_cast<int>(bm.width) + 2;
    r.height = static_cast<int>(bm.rows) + 2;
    r.left = face->glyph->bitmap_left - 1;
    r.top = face->glyph->bitmap_top + 1;
    r.ink.assign(static_cast<size_t>(r.width * r.height), 0);
    for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x)
            r.ink[(y + 1) * r.width + x + 1] = bm.buffer[y * bm.pitch + x] >= 128;
    return r;
}

// Zhang-Suen thinning down to one-pixel centre lines.
void Thin(Raster& r)
{
    auto p = [&](int x, int y) { return r.At(x, y) ? 1 : 0; };
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> clear;
            for (int y = 1; y < r.height - 1; ++y)
                for (int x = 1; x < r.width - 1; ++x) {
                    if (!p(x, y))
                        continue;
                    const int n[8] = { p(x, y - 1), p(x + 1, y - 1), p(x + 1, y), p(x + 1, y + 1),
                        p(x, y + 1), p(x - 1, y + 1), p(x - 1, y), p(x - 1, y - 1) };
                    int b = 0, a = 0;
                    for (int i = 0; i < 8; ++i) {
                        b += n[i];
                        a += (!n[i] && n[(i + 1) % 8]);
                    }
                    if (b < 2 || b > 6 || a != 1)
                        continue;
                    const bool keep = pass == 0 ? ((n[0] && n[2] && n[4]) || (n[2] && n[4] && n[6]))
                                                : ((n[0] && n[2] && n[6]) || (n[0] && n[4] && n[6]));
                    if (keep)
                        continue;
                    clear.push_back(y * r.width + x);
                }
            for (int i : clear)
                r.ink[i] = 0;
            changed = changed || !clear.empty();
        }
    }
}

struct Box {
    double x0, y0, x1, y1; // ink extent in font pixels, y upwards
};

Box InkBox(const Raster& r)
{
    Box b { 1e9, 1e9, -1e9, -1e9 };
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.At(x, y)) {
                const double fx = r.left + x + 0.5, fy = r.top - y - 0.5;
                b.x0 = std::min(b.x0, fx);
                b.x1 = std::max(b.x1, fx);
                b.y0 = std::min(b.y0, fy);
                b.y1 = std::max(b.y1, fy);
            }
    return b;
}

// Where in the w x 22 box the ink goes: left, top, right, bottom pixel
// edges (right and bottom exclusive).
struct Target {
    double left, top, right, bottom;
};

using Art = std::vector<std::string>;

// Redraws the centre lines with a 2x2 pen: a centre point at pixel-edge
// position c covers pixels c-1 and c.
Art Stamp(const Raster& skel, const Box& box, const Target& t, int width)
{
    Art art(kHeight, std::string(static_cast<size_t>(width), '.'));
    const double sx = (t.right - t.left - 2) / std::max(1.0, box.x1 - box.x0);
    const double sy = (t.bottom - t.top - 2) / std::max(1.0, box.y1 - box.y0);
    for (int y = 0; y < skel.height; ++y)
        for (int x = 0; x < skel.width; ++x) {
            if (!skel.At(x, y))
                continue;
            const double fx = skel.left + x + 0.5, fy = skel.top - y - 0.5;
            const double cx = t.left + 1 + (fx - box.x0) * sx;
            const double cy = t.top + 1 + (box.y1 - fy) * sy;
            const int px = static_cast<int>(std::lround(cx - 1));
            const int py = static_cast<int>(std::lround(cy - 1));
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int ax = std::clamp(px + dx, 0, width - 1);
                    const int ay = std::clamp(py + dy, 0, kHeight - 1);
                    art[ay][ax] = '#';
                }
        }
    return art;
}

// Area-samples the filled outline into the target and thresholds it.
Art Fill(const Raster& r, const Box& box, const Target& t, int width)
{
    Art art(kHeight, std::string(static_cast<size_t>(width), '.'));
    const double sx = (box.x1 - box.x0) / (t.right - t.left);
    const double sy = (box.y1 - box.y0) / (t.bottom - t.top);
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < width; ++col) {
            int inked = 0, total = 0;
            for (int sy8 = 0; sy8 < 8; ++sy8)
                for (int sx8 = 0; sx8 < 8; ++sx8) {
                    const double px = col + (sx8 + 0.5) / 8, py = row + (sy8 + 0.5) / 8;
                    const double fx = box.x0 + (px - t.left) * sx;
                    const double fy = box.y1 - (py - t.top) * sy;
                    const int x = static_cast<int>(std::floor(fx)) - r.left;
                    const int y = r.top - 1 - static_cast<int>(std::floor(fy));
                    inked += r.At(x, y);
                    ++total;
                }
            if (inked * 2 >= total)
                art[row][col] = '#';
        }
    return art;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: glyphart OUTDIR [FONT.otf] [skeleton|fill]\n";
        return 2;
    }
    const std::string outDir = argv[1];
    const std::string fontPath = argc > 2 ? argv[2] : "/usr/share/fonts/opentype/mplus/Mplus1-Medium.otf";
    const bool skeleton = argc <= 3 || std::string(argv[3]) != "fill";

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
        std::cerr << "glyphart: cannot open " << fontPath << '\n';
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, kEm);

    // One vertical scale for all full-size kana, from the tallest of them,
    // so that short kana (こ, へ, つ) stay short instead of being stretched.
    double fullHeight = 0, smallHeight = 0;
    for (const Entry& e : kEntries) {
        if (e.kind != Kind::Full && e.kind != Kind::Small)
            continue;
        Raster r = Render(face, e.codepoint);
        if (skeleton)
            Thin(r);
        const Box b = InkBox(r);
        double& h = e.kind == Kind::Full ? fullHeight : smallHeight;
        h = std::max(h, b.y1 - b.y0);
    }

    for (const Entry& e : kEntries) {
        Raster r = Render(face, e.codepoint);
        if (skeleton)
            Thin(r);
        const Box b = InkBox(r);
        const double w = e.width;
        const double ratioFull = (b.y1 - b.y0) / fullHeight;
        const double ratioSmall = (b.y1 - b.y0) / smallHeight;
        Target t {};
        switch (e.kind) {
        case Kind::Full:
            t = { 0, kHeight - std::max(2.0, 22 * ratioFull), w, kHeight };
            break;
        case Kind::Small:
            t = { 0, kHeight - std::max(2.0, 16 * ratioSmall), w, kHeight };
            break;
        case Kind::Voiced:
            t = { 0, 0, w, 7 };
            break;
        case Kind::SemiVoiced:
            t = { 0, 0, w, 10 };
            break;
        case Kind::LongVowel:
            t = { 0, 10, w, 12 };
            break;
        case Kind::FullStop:
            t = { w - 8, kHeight - 8, w, kHeight };
            break;
        case Kind::OpenBracket:
            t = { 0, 0, w * 0.6, kHeight };
            break;
        case Kind::CloseBracket:
            t = { w * 0.4, 0, w, kHeight };
            break;
        }
        const Art art = skeleton ? Stamp(r, b, t, e.width) : Fill(r, b, t, e.width);
        const std::string path = outDir + "/" + std::to_string(e.id) + "-" + e.sound + ".txt";
        std::ofstream out(path);
        out << "; " << e.id << ' ' << e.sound << ' ' << e.utf8 << '\n';
        for (const std::string& row : art)
            out << row << '\n';
        if (!out) {
            std::cerr << "glyphart: cannot write " << path << '\n';
            return 1;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
