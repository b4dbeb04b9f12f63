#!/usr/bin/env python3
"""Contact sheet and word previews of kanapix's glyph pixel art.

Usage: python3 tools/glyphart/preview.py GLYPHDIR OUTDIR

Reads GLYPHDIR/<id>-<sound>.txt (the format of res/glyphs) and writes to
OUTDIR: sheet.png (all 61 glyphs at 4x, pixel grid, box outline, id under
each), words-1x.png and words-4x.png (sample lines laid out as kanapix lays
them out: next glyph at x + width + 2, a voiced kana as its plain glyph
followed by the mark glyph, lines 24 pixels apart; a character without a
glyph, which kanapix draws with the fallback font, is left as a gap). Needs
only the Python standard library.
"""
import glob
import os
import struct
import sys
import zlib

HEIGHT = 22

# character -> (glyph id, mark glyph or None), hiragana and katakana
BASE = {
    'ゆ': 129, 'あ': 130, 'ー': 131, '゛': 132, 'え': 133, 'は': 134, 'へ': 135,
    'ひ': 136, 'ほ': 137, 'ふ': 138, 'い': 139, 'か': 140, '「': 141, '」': 142,
    'け': 143, 'き': 144, 'こ': 145, 'く': 146, 'ま': 147, '。': 148, 'め': 149,
    'み': 150, 'も': 151, 'む': 152, 'な': 153, 'ね': 154, 'に': 155, 'ん': 156,
    'の': 157, 'ぬ': 158, 'お': 159, '゜': 160, 'ら': 161, 'れ': 162, 'り': 163,
    'ろ': 164, 'る': 165, 'さ': 166, 'せ': 167, 'し': 168, 'ぁ': 169, 'ぇ': 170,
    'ぃ': 171, 'ぉ': 172, 'っ': 173, 'ぅ': 174, 'ゃ': 175, 'ょ': 176, 'ゅ': 177,
    'そ': 178, 'す': 179, 'た': 180, 'て': 181, 'ち': 182, 'と': 183, 'つ': 184,
    'う': 185, 'わ': 186, 'を': 187, 'や': 188, 'よ': 189,
}
VOICED = 'がぎぐげござじずぜぞだぢづでどばびぶべぼ'
SEMI = 'ぱぴぷぺぽ'


def lookup(ch):
    """Glyph ids for one character, or [] when kanapix has no glyph for it."""
    code = ord(ch)
    if 0x30A1 <= code <= 0x30F6:  # katakana -> hiragana
        if ch == 'ヴ':
            return [185, 132]
        ch = chr(code - 0x60)
    if ch in BASE:
        return [BASE[ch]]
    if ch in VOICED:
        return [BASE[chr(ord(ch) - 1)], 132]
    if ch in SEMI:
        return [BASE[chr(ord(ch) - 2)], 160]
    return []


def load(glyph_dir):
    glyphs = {}
    for path in sorted(glob.glob(os.path.join(glyph_dir, '*.txt'))):
        gid = int(os.path.basename(path).split('-')[0])
        rows = [line.rstrip('\r\n') for line in open(path, encoding='utf-8')]
        rows = [r for r in rows if r and not r.startswith(';')]
        if len(rows) != HEIGHT or len({len(r) for r in rows}) != 1:
            sys.exit(f'{path}: not 22 rows of one width')
        glyphs[gid] = rows
    return glyphs


def write_png(path, pixels):
    """pixels: list of rows of (r, g, b)."""
    h, w = len(pixels), len(pixels[0])
    raw = b''.join(b'\0' + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def canvas(w, h, colour=(255, 255, 255)):
    return [[colour] * w for _ in range(h)]


DIGITS = ['111101101101111', '010110010010111', '111001111100111', '111001111001111',
          '101101111001001', '111100111001111', '111100111101111', '111001001001001',
          '111101111101111', '111101111001111']


def draw_number(img, x, y, n, scale=2, colour=(90, 90, 90)):
    for d in str(n):
        bits = DIGITS[int(d)]
        for i, b in enumerate(bits):
            if b == '1':
                for dy in range(scale):
                    for dx in range(scale):
                        img[y + (i // 3) * scale + dy][x + (i % 3) * scale + dx] = colour
        x += 4 * scale


def sheet(glyphs, path, scale=4, per_row=8):
    cell_w = 22 * scale + 16
    cell_h = HEIGHT * scale + 30
    ids = sorted(glyphs)
    rows = (len(ids) + per_row - 1) // per_row
    img = canvas(per_row * cell_w + 8, rows * cell_h + 8, (235, 235, 235))
    for n, gid in enumerate(ids):
        art = glyphs[gid]
        w = len(art[0])
        ox = 8 + (n % per_row) * cell_w
        oy = 8 + (n // per_row) * cell_h
        for y in range(HEIGHT * scale):
            for x in range(w * scale):
                ink = art[y // scale][x // scale] == '#'
                grid = x % scale == 0 or y % scale == 0
                img[oy + y][ox + x] = (0, 0, 0) if ink else ((215, 225, 240) if grid else (255, 255, 255))
        for y in range(-1, HEIGHT * scale + 1):  # box outline
            img[oy + y][ox - 1] = img[oy + y][ox + w * scale] = (200, 60, 60)
        for x in range(-1, w * scale + 1):
            img[oy - 1][ox + x] = img[oy + HEIGHT * scale][ox + x] = (200, 60, 60)
        draw_number(img, ox, oy + HEIGHT * scale + 6, gid)
    write_png(path, img)


GAP = 12  # stands in for a character kanapix draws with the fallback font


def words(glyphs, lines, path, scale):
    layouts = []
    for line in lines:
        ids = [g for ch in line for g in ((lookup(ch) or [None]) if isinstance(ch, str) else [ch])]
        layouts.append(ids)
    width = max(sum(GAP if g is None else len(glyphs[g][0]) + 2 for g in ids) for ids in layouts) + 8
    img = canvas(width * scale, (len(lines) * 24 + 6) * scale)
    for li, ids in enumerate(layouts):
        x, y = 4, 4 + li * 24
        for g in ids:
            if g is None:
                x += GAP
                continue
            art = glyphs[g]
            for r, row in enumerate(art):
                for c, ch in enumerate(row):
                    if ch == '#':
                        for dy in range(scale):
                            img[(y + r) * scale + dy][(x + c) * scale:(x + c + 1) * scale] = [(0, 0, 0)] * scale
            x += len(art[0]) + 2
    write_png(path, img)


SAMPLES = [
    'がいこく', 'ぽえーん。', '「ヴァイオリン」',
    'こんにちは。ありがとう', 'きょうはいいてんきですね。',
    'しゃしん、ちょっとまって', 'ぱぴぷぺぽ ばびぶべぼ', 'カタカナもひらがなになる',
    'ウィーン、フェルト、ウォッカ', 'わをん ゆよや むめも ねぬの',
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    glyphs = load(sys.argv[1])
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    sheet(glyphs, os.path.join(out, 'sheet.png'))
    ids = sorted(glyphs)
    every = [ids[:31], ids[31:]]
    lines = SAMPLES + every
    words(glyphs, lines, os.path.join(out, 'words-1x.png'), 1)
    words(glyphs, lines, os.path.join(out, 'words-4x.png'), 4)


if __name__ == '__main__':
    main()
