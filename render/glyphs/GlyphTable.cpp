#include "render/glyphs/GlyphTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kanapix {

namespace {

using namespace std::string_view_literals;

struct GlyphEntry {
    std::string_view character; // Shift-JIS bytes
    int glyphId;
    int voicingMark;
};

// Every character that has a glyph: hiragana, full-width and half-width
// katakana of one sound share it; voiced kana carry their mark.
constexpr GlyphEntry kGlyphTable[] = {
    { "\x82\xE4"sv, 129, 0 }, // ゆ
    { "\x83\x86"sv, 129, 0 }, // ユ
    { "\xD5"sv, 129, 0 }, // ﾕ
    { "\x82\xA0"sv, 130, 0 }, // あ
    { "\x83\x41"sv, 130, 0 }, // ア
    { "\xB1"sv, 130, 0 }, // ｱ
    { "\x81\x5B"sv, 131, 0 }, // ー
    { "\xB0"sv, 131, 0 }, // ｰ
    { "\x81\x4A"sv, 132, 0 }, // ゛
    { "\xDE"sv, 132, 0 }, // ﾞ
    { "\x82\xA6"sv, 133, 0 }, // え
    { "\x83\x47"sv, 133, 0 }, // エ
    { "\xB4"sv, 133, 0 }, // ｴ
    { "\x82\xCD"sv, 134, 0 }, // は
    { "\x83\x6E"sv, 134, 0 }, // ハ
    { "\xCA"sv, 134, 0 }, // ﾊ
    { "\x82\xCE"sv, 134, 1 }, // ば
    { "\x83\x6F"sv, 134, 1 }, // バ
    { "\x82\xCF"sv, 134, 2 }, // ぱ
    { "\x83\x70"sv, 134, 2 }, // パ
    { "\x82\xD6"sv, 135, 0 }, // へ
    { "\x83\x77"sv, 135, 0 }, // ヘ
    { "\xCD"sv, 135, 0 }, // ﾍ
    { "\x82\xD7"sv, 135, 1 }, // べ
    { "\x83\x78"sv, 135, 1 }, // ベ
    { "\x82\xD8"sv, 135, 2 }, // ぺ
    { "\x83\x79"sv, 135, 2 }, // ペ
    { "\x82\xD0"sv, 136, 0 }, // ひ
    { "\x83\x71"sv, 136, 0 }, // ヒ
    { "\xCB"sv, 136, 0 }, // ﾋ
    { "\x82\xD1"sv, 136, 1 }, // び
    { "\x83\x72"sv, 136, 1 }, // ビ
    { "\x82\xD2"sv, 136, 2 }, // ぴ
    { "\x83\x73"sv, 136, 2 }, // ピ
    { "\x82\xD9"sv, 137, 0 }, // ほ
    { "\x83\x7A"sv, 137, 0 }, // ホ
    { "\xCE"sv, 137, 0 }, // ﾎ
    { "\x82\xDA"sv, 137, 1 }, // ぼ
    { "\x83\x7B"sv, 137, 1 }, // ボ
    { "\x82\xDB"sv, 137, 2 }, // ぽ
    { "\x83\x7C"sv, 137, 2 }, // ポ
    { "\x82\xD3"sv, 138, 0 }, // ふ
    { "\x83\x74"sv, 138, 0 }, // フ
    { "\xCC"sv, 138, 0 }, // ﾌ
    { "\x82\xD4"sv, 138, 1 }, // ぶ
    { "\x83\x75"sv, 138, 1 }, // ブ
    { "\x82\xD5"sv, 138, 2 }, // ぷ
    { "\x83\x76"sv, 138, 2 }, // プ
    { "\x82\xA2"sv, 139, 0 }, // い
    { "\x83\x43"sv, 139, 0 }, // イ
    { "\xB2"sv, 139, 0 }, // ｲ
    { "\x82\xA9"sv, 140, 0 }, // か
    { "\x83\x4A"sv, 140, 0 }, // カ
    { "\xB6"sv, 140, 0 }, // ｶ
    { "\x82\xAA"sv, 140, 1 }, // が
    { "\x83\x4B"sv, 140, 1 }, // ガ
    { "\x81\x75"sv, 141, 0 }, // 「
    { "\xA2"sv, 141, 0 }, // ｢
    { "\x81\x76"sv, 142, 0 }, // 」
    { "\xA3"sv, 142, 0 }, // ｣
    { "\x82\xAF"sv, 143, 0 }, // け
    { "\x83\x50"sv, 143, 0 }, // ケ
    { "\xB9"sv, 143, 0 }, // ｹ
    { "\x82\xB0"sv, 143, 1 }, // げ
    { "\x83\x51"sv, 143, 1 }, // ゲ
    { "\x82\xAB"sv, 144, 0 }, // き
    { "\x83\x4C"sv, 144, 0 }, // キ
    { "\xB7"sv, 144, 0 }, // ｷ
    { "\x82\xAC"sv, 144, 1 }, // ぎ
    { "\x83\x4D"sv, 144, 1 }, // ギ
    { "\x82\xB1"sv, 145, 0 }, // こ
    { "\x83\x52"sv, 145, 0 }, // コ
    { "\xBA"sv, 145, 0 }, // ｺ
    { "\x82\xB2"sv, 145, 1 }, // ご
    { "\x83\x53"sv, 145, 1 }, // ゴ
    { "\x82\xAD"sv, 146, 0 }, // く
    { "\x83\x4E"sv, 146, 0 }, // ク
    { "\xB8"sv, 146, 0 }, // ｸ
    { "\x82\xAE"sv, 146, 1 }, // ぐ
    { "\x83\x4F"sv, 146, 1 }, // グ
    { "\x82\xDC"sv, 147, 0 }, // ま
    { "\x83\x7D"sv, 147, 0 }, // マ
    { "\xCF"sv, 147, 0 }, // ﾏ
    { "\x81\x42"sv, 148, 0 }, // 。
    { "\xA1"sv, 148, 0 }, // ｡
    { "\x82\xDF"sv, 149, 0 }, // め
    { "\x83\x81"sv, 149, 0 }, // メ
    { "\xD2"sv, 149, 0 }, // ﾒ
    { "\x82\xDD"sv, 150, 0 }, // み
    { "\x83\x7E"sv, 150, 0 }, // ミ
    { "\xD0"sv, 150, 0 }, // ﾐ
    { "\x82\xE0"sv, 151, 0 }, // も
    { "\x83\x82"sv, 151, 0 }, // モ
    { "\xD3"sv, 151, 0 }, // ﾓ
    { "\x82\xDE"sv, 152, 0 }, // む
    { "\x83\x80"sv, 152, 0 }, // ム
    { "\xD1"sv, 152, 0 }, // ﾑ
    { "\x82\xC8"sv, 153, 0 }, // な
    { "\x83\x69"sv, 153, 0 }, // ナ
    { "\xC5"sv, 153, 0 }, // ﾅ
    { "\x82\xCB"sv, 154, 0 }, // ね
    { "\x83\x6C"sv, 154, 0 }, // ネ
    { "\xC8"sv, 154, 0 }, // ﾈ
    { "\x82\xC9"sv, 155, 0 }, // に
    { "\x83\x6A"sv, 155, 0 }, // ニ
    { "\xC6"sv, 155, 0 }, // ﾆ
    { "\x82\xF1"sv, 156, 0 }, // ん
    { "\x83\x93"sv, 156, 0 }, // ン
    { "\xDD"sv, 156, 0 }, // ﾝ
    { "\x82\xCC"sv, 157, 0 }, // の
    { "\x83\x6D"sv, 157, 0 }, // ノ
    { "\xC9"sv, 157, 0 }, // ﾉ
    { "\x82\xCA"sv, 158, 0 }, // ぬ
    { "\x83\x6B"sv, 158, 0 }, // ヌ
    { "\xC7"sv, 158, 0 }, // ﾇ
    { "\x82\xA8"sv, 159, 0 }, // お
    { "\x83\x49"sv, 159, 0 }, // オ
    { "\xB5"sv, 159, 0 }, // ｵ
    { "\x81\x4B"sv, 160, 0 }, // ゜
    { "\xDF"sv, 160, 0 }, // ﾟ
    { "\x82\xE7"sv, 161, 0 }, // ら
    { "\x83\x89"sv, 161, 0 }, // ラ
    { "\xD7"sv, 161, 0 }, // ﾗ
    { "\x82\xEA"sv, 162, 0 }, // れ
    { "\x83\x8C"sv, 162, 0 }, // レ
    { "\xDA"sv, 162, 0 }, // ﾚ
    { "\x82\xE8"sv, 163, 0 }, // り
    { "\x83\x8A"sv, 163, 0 }, // リ
    { "\xD8"sv, 163, 0 }, // ﾘ
    { "\x82\xEB"sv, 164, 0 }, // ろ
    { "\x83\x8D"sv, 164, 0 }, // ロ
    { "\xDB"sv, 164, 0 }, // ﾛ
    { "\x82\xE9"sv, 165, 0 }, // る
    { "\x83\x8B"sv, 165, 0 }, // ル
    { "\xD9"sv, 165, 0 }, // ﾙ
    { "\x82\xB3"sv, 166, 0 }, // さ
    { "\x83\x54"sv, 166, 0 }, // サ
    { "\xBB"sv, 166, 0 }, // ｻ
    { "\x82\xB4"sv, 166, 1 }, // ざ
    { "\x83\x55"sv, 166, 1 }, // ザ
    { "\x82\xB9"sv, 167, 0 }, // せ
    { "\x83\x5A"sv, 167, 0 }, // セ
    { "\xBE"sv, 167, 0 }, // ｾ
    { "\x82\xBA"sv, 167, 1 }, // ぜ
    { "\x83\x5B"sv, 167, 1 }, // ゼ
    { "\x82\xB5"sv, 168, 0 }, // し
    { "\x83\x56"sv, 168, 0 }, // シ
    { "\xBC"sv, 168, 0 }, // ｼ
    { "\x82\xB6"sv, 168, 1 }, // じ
    { "\x83\x57"sv, 168, 1 }, // ジ
    { "\x82\x9F"sv, 169, 0 }, // ぁ
    { "\x83\x40"sv, 169, 0 }, // ァ
    { "\xA7"sv, 169, 0 }, // ｧ
    { "\x82\xA5"sv, 170, 0 }, // ぇ
    { "\x83\x46"sv, 170, 0 }, // ェ
    { "\xAA"sv, 170, 0 }, // ｪ
    { "\x82\xA1"sv, 171, 0 }, // ぃ
    { "\x83\x42"sv, 171, 0 }, // ィ
    { "\xA8"sv, 171, 0 }, // ｨ
    { "\x82\xA7"sv, 172, 0 }, // ぉ
    { "\x83\x48"sv, 172, 0 }, // ォ
    { "\xAB"sv, 172, 0 }, // ｫ
    { "\x82\xC1"sv, 173, 0 }, // っ
    { "\x83\x62"sv, 173, 0 }, // ッ
    { "\xAF"sv, 173, 0 }, // ｯ
    { "\x82\xA3"sv, 174, 0 }, // ぅ
    { "\x83\x44"sv, 174, 0 }, // ゥ
    { "\xA9"sv, 174, 0 }, // ｩ
    { "\x82\xE1"sv, 175, 0 }, // ゃ
    { "\x83\x83"sv, 175, 0 }, // ャ
    { "\xAC"sv, 175, 0 }, // ｬ
    { "\x82\xE5"sv, 176, 0 }, // ょ
    { "\x83\x87"sv, 176, 0 }, // ョ
    { "\xAE"sv, 176, 0 }, // ｮ
    { "\x82\xE3"sv, 177, 0 }, // ゅ
    { "\x83\x85"sv, 177, 0 }, // ュ
    { "\xAD"sv, 177, 0 }, // ｭ
    { "\x82\xBB"sv, 178, 0 }, // そ
    { "\x83\x5C"sv, 178, 0 }, // ソ
    { "\xBF"sv, 178, 0 }, // ｿ
    { "\x82\xBC"sv, 178, 1 }, // ぞ
    { "\x83\x5D"sv, 178, 1 }, // ゾ
    { "\x82\xB7"sv, 179, 0 }, // す
    { "\x83\x58"sv, 179, 0 }, // ス
    { "\xBD"sv, 179, 0 }, // ｽ
    { "\x82\xB8"sv, 179, 1 }, // ず
    { "\x83\x59"sv, 179, 1 }, // ズ
    { "\x82\xBD"sv, 180, 0 }, // た
    { "\x83\x5E"sv, 180, 0 }, // タ
    { "\xC0"sv, 180, 0 }, // ﾀ
    { "\x82\xBE"sv, 180, 1 }, // だ
    { "\x83\x5F"sv, 180, 1 }, // ダ
    { "\x82\xC4"sv, 181, 0 }, // て
    { "\x83\x65"sv, 181, 0 }, // テ
    { "\xC3"sv, 181, 0 }, // ﾃ
    { "\x82\xC5"sv, 181, 1 }, // で
    { "\x83\x66"sv, 181, 1 }, // デ
    { "\x82\xBF"sv, 182, 0 }, // ち
    { "\x83\x60"sv, 182, 0 }, // チ
    { "\xC1"sv, 182, 0 }, // ﾁ
    { "\x82\xC0"sv, 182, 1 }, // ぢ
    { "\x83\x61"sv, 182, 1 }, // ヂ
    { "\x82\xC6"sv, 183, 0 }, // と
    { "\x83\x67"sv, 183, 0 }, // ト
    { "\xC4"sv, 183, 0 }, // ﾄ
    { "\x82\xC7"sv, 183, 1 }, // ど
    { "\x83\x68"sv, 183, 1 }, // ド
    { "\x82\xC2"sv, 184, 0 }, // つ
    { "\x83\x63"sv, 184, 0 }, // ツ
    { "\xC2"sv, 184, 0 }, // ﾂ
    { "\x82\xC3"sv, 184, 1 }, // づ
    { "\x83\x64"sv, 184, 1 }, // ヅ
    { "\x82\xA4"sv, 185, 0 }, // う
    { "\x83\x45"sv, 185, 0 }, // ウ
    { "\xB3"sv, 185, 0 }, // ｳ
    { "\x83\x94"sv, 185, 1 }, // ヴ
    { "\x82\xED"sv, 186, 0 }, // わ
    { "\x83\x8F"sv, 186, 0 }, // ワ
    { "\xDC"sv, 186, 0 }, // ﾜ
    { "\x82\xE2"sv, 188, 0 }, // や
    { "\x83\x84"sv, 188, 0 }, // ヤ
    { "\xD4"sv, 188, 0 }, // ﾔ
    { "\x82\xE6"sv, 189, 0 }, // よ
    { "\x83\x88"sv, 189, 0 }, // ヨ
    { "\xD6"sv, 189, 0 }, // ﾖ
};

// The table by bytes, so that a lookup costs one array access: one entry per
// single byte, and per byte pair whose lead is 0x81 to 0x83 (every two-byte
// character of the table has one of those). Each value is the glyph id and
// the voicing mark times 256; 0 for no glyph.
constexpr unsigned char kFirstLead = 0x81;
constexpr unsigned char kLastLead = 0x83;

struct GlyphIndex {
    std::array<uint16_t, 256> single {};
    std::array<uint16_t, (kLastLead - kFirstLead + 1) * 256> pair {};
};

constexpr GlyphIndex BuildGlyphIndex()
{
    GlyphIndex index;
    for (const GlyphEntry& entry : kGlyphTable) {
        const auto value = static_cast<uint16_t>(entry.glyphId | entry.voicingMark << 8);
        const auto lead = static_cast<unsigned char>(entry.character[0]);
        uint16_t* slot = nullptr;
        if (entry.character.size() == 1)
            slot = &index.single[lead];
        else if (entry.character.size() == 2 && lead >= kFirstLead && lead <= kLastLead)
            slot = &index.pair[(lead - kFirstLead) * 256 + static_cast<unsigned char>(entry.character[1])];
        // Not a constant expression, so a table entry the index cannot hold stops the build.
        if (!slot || *slot != 0)
            throw "glyph table entry the index cannot hold";
        *slot = value;
    }
    return index;
}

constexpr GlyphIndex kGlyphIndex = BuildGlyphIndex();

} // namespace

int LookupGlyph(std::string_view character, int& voicingMark)
{
    uint16_t value = 0;
    const auto lead = character.empty() ? 0 : static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        value = kGlyphIndex.single[lead];
    else if (character.size() == 2 && lead >= kFirstLead && lead <= kLastLead)
        value = kGlyphIndex.pair[(lead - kFirstLead) * 256 + static_cast<unsigned char>(character[1])];
    if (value >> 8 != 0)
        voicingMark = value >> 8;
    return value & 0xFF;
}

} // namespace kanapix
