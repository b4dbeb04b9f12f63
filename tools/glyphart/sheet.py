#!/usr/bin/env python3
"""Contact sheet of kanapix's glyph art: every glyph alone and the sample
words, each at 1x and 3x, in one PNG; optionally each sample word at 1x as a
PNG of its own.

Usage: python3 tools/glyphart/sheet.py [--glyphs DIR] [--renderer EXE]
                                       [--words-dir DIR] [--words LIST] OUT.png

--glyphs     glyph text files to draw (default res/glyphs)
--renderer   kanapix-render to check the words against (default
             build/cli/kanapix-render if it exists; "none" skips the check)
--words      other words instead of the samples, separated by commas, for
             a reading of one question (such as しい, いし, かしい)
--words-dir  also write wordN.png (1x, exactly as kanapix-render draws the
             word) and words.txt there

The words are laid out from the glyph files the way kanapix lays out a line
(1-pixel margin, next glyph at x + width + 2, a voiced kana as its plain glyph
followed by the mark glyph), so that art can be judged before it is built and
so that を, which no character selects, shows glyph 187. Every word that
kanapix-render can draw with glyphs alone is rendered with it too and must
come out pixel for pixel the same; a mismatch (a stale build, or a layout
that drifted) stops the tool. Needs only the Python standard library.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from preview import HEIGHT, draw_number, load, lookup, write_png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The words a new reader is asked to transcribe; を has no character, so
# word 6 names glyph 187 directly.
WORDS = [
    'ちぇっく「うぉーく」',
    'てぃーとぅきゃきゅきょ',
    'いくいく',
    'うつうつ',
    'ぬめぬめ',
    'をかしい',
    'あぁいぃうぅえぇおぉ',
]
WO = 187
INK, PAPER = (0, 0, 0), (255, 255, 255)


def glyph_ids(word):
    ids = []
    for ch in word:
        found = [WO] if ch == 'を' else lookup(ch)
        if not found:
            sys.exit(f'{word}: {ch} has no glyph')
        ids += found
    return ids


def layout(glyphs, ids):
    """The word as kanapix draws it: a 1-pixel margin on the left and top,
    24 rows, as wide as the pen went less the margin."""
    width = sum(len(glyphs[g][0]) + 2 for g in ids)
    img = [[PAPER] * width for _ in range(24)]
    x = 1
    for g in ids:
        art = glyphs[g]
        for r, row in enumerate(art):
            for c, ch in enumerate(row):
                if ch == '#' and x + c < width:
                    img[1 + r][x + c] = INK
        x += len(art[0]) + 2
    return img


def read_png(path):
    """Pixels of a non-interlaced 8-bit RGB or 1-bit grey PNG (what
    kanapix-render writes for black on white)."""
    data = open(path, 'rb').read()
    at, idat = 8, b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            w, h, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
    if interlace or (depth, colour) not in ((1, 0), (8, 2)):
        sys.exit(f'{path}: PNG format {depth}-bit type {colour} not read here')
    raw = zlib.decompress(idat)
    bpp = 3 if colour == 2 else 1
    stride = (w * 3 if colour == 2 else (w + 7) // 8)
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if colour == 2:
            rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(w)])
        else:
            rows.append([PAPER if line[x // 8] >> (7 - x % 8) & 1 else INK for x in range(w)])
    return rows


def check_against(renderer, word, img):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'w.png')
        subprocess.run([renderer, '-o', out, word], check=True)
        real = read_png(out)
    if real != img:
        sys.exit(f'{word}: kanapix-render draws it differently; rebuild, or the layout here is wrong')


def blit(dst, x0, y0, src, scale, grid=None):
    for y, row in enumerate(src):
        for x, px in enumerate(row):
            for dy in range(scale):
                for dx in range(scale):
                    on_grid = grid and px != INK and (dx == 0 or dy == 0)
                    dst[y0 + y * scale + dy][x0 + x * scale + dx] = grid if on_grid else px


def glyph_image(art):
    return [[INK if ch == '#' else PAPER for ch in row] for row in art]


def frame(dst, x0, y0, w, h, colour=(200, 60, 60)):
    for y in range(y0 - 1, y0 + h + 1):
        dst[y][x0 - 1] = dst[y][x0 + w] = colour
    for x in range(x0 - 1, x0 + w + 1):
        dst[y0 - 1][x] = dst[y0 + h][x] = colour


def sheet(glyphs, words, path):
    ids = sorted(glyphs)
    margin, per_row = 12, 11
    cell3 = 22 * 3 + 14
    grid_rows = (len(ids) + per_row - 1) // per_row
    half = (len(ids) + 1) // 2
    one_x_w = max(sum(len(glyphs[g][0]) + 6 for g in part) for part in (ids[:half], ids[half:]))
    word_w = max(len(img[0]) for img in words)
    width = max(one_x_w + 2 * margin, per_row * cell3 + 2 * margin, word_w * 3 + 60 + 2 * margin)
    height = margin + 2 * (HEIGHT + 6) + 10 + grid_rows * (HEIGHT * 3 + 22) + 10 \
        + len(words) * (24 + 6) + 10 + len(words) * (24 * 3 + 8) + margin
    img = [[(238, 238, 238)] * width for _ in range(height)]
    y = margin
    # 1x, each on a white box one pixel larger, in id order over two rows.
    for part in (ids[:half], ids[half:]):
        x = margin
        for g in part:
            art = glyph_image(glyphs[g])
            blank = [PAPER] * (len(art[0]) + 2)
            blit(img, x, y, [blank] + [[PAPER] + r + [PAPER] for r in art] + [blank], 1)
            x += len(art[0]) + 6
        y += HEIGHT + 6
    y += 10
    # 3x with the pixel grid, the box outlined and the id underneath.
    for n, g in enumerate(ids):
        art = glyph_image(glyphs[g])
        x0 = margin + (n % per_row) * cell3
        y0 = y + (n // per_row) * (HEIGHT * 3 + 22)
        blit(img, x0, y0, art, 3, grid=(222, 230, 244))
        frame(img, x0, y0, len(art[0]) * 3, HEIGHT * 3)
        draw_number(img, x0, y0 + HEIGHT * 3 + 5, g)
    y += grid_rows * (HEIGHT * 3 + 22) + 10
    # The words at 1x, numbered, then at 3x.
    for n, word in enumerate(words):
        draw_number(img, margin, y + 8, n + 1)
        blit(img, margin + 20, y, word, 1)
        y += 24 + 6
    y += 10
    for n, word in enumerate(words):
        draw_number(img, margin, y + 30, n + 1)
        blit(img, margin + 20, y, word, 3)
        y += 24 * 3 + 8
    write_png(path, img)


def main():
    args = sys.argv[1:]
    opts = {'--glyphs': os.path.join(ROOT, 'res', 'glyphs'), '--renderer': None, '--words-dir': None,
            '--words': None}
    while len(args) > 1 and args[0] in opts:
        opts[args[0]] = args[1]
        args = args[2:]
    if len(args) != 1 or args[0].startswith('-'):
        sys.exit(__doc__)
    renderer = opts['--renderer']
    if renderer is None:
        default = os.path.join(ROOT, 'build', 'cli', 'kanapix-render')
        renderer = default if os.access(default, os.X_OK) else 'none'
        if renderer == 'none':
            print('no build/cli/kanapix-render: words not checked against the renderer', file=sys.stderr)
    glyphs = load(opts['--glyphs'])
    if len(glyphs) != 61:
        sys.exit(f'{opts["--glyphs"]}: {len(glyphs)} glyphs, not 61')
    words = opts['--words'].split(',') if opts['--words'] else WORDS
    images = []
    for word in words:
        img = layout(glyphs, glyph_ids(word))
        if renderer != 'none' and 'を' not in word:
            check_against(renderer, word, img)
        images.append(img)
    sheet(glyphs, images, args[0])
    if opts['--words-dir']:
        os.makedirs(opts['--words-dir'], exist_ok=True)
        with open(os.path.join(opts['--words-dir'], 'words.txt'), 'w', encoding='utf-8') as listing:
            for n, (word, img) in enumerate(zip(words, images), 1):
                write_png(os.path.join(opts['--words-dir'], f'word{n}.png'), img)
                note = ' (を is glyph 187, which no character selects)' if 'を' in word else ''
                listing.write(f'word{n}.png\t{word}{note}\n')


if __name__ == '__main__':
    main()
