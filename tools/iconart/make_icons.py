#!/usr/bin/env python3
"""Draws the kanapix application icon: a red tile with a white pixel-art
"か". The 32 x 32 artwork gives res/icons/kanapix-<size>.png for 32, 64,
128 and 256 pixels (each pixel of the artwork a square block, so the larger
ones stay crisp) and res/icons/kanapix.svg; smaller artworks of their own,
with a one-pixel stroke, give 16 and 24 pixels, and 48 (the 24 doubled),
since a scaled-down 32 would blur. Needs only the standard library.

    python3 tools/iconart/make_icons.py [output folder]
"""

import os
import struct
import sys
import zlib

SIZE = 32

# The kana, 20 x 20; '#' is ink.
GLYPH = """
......##............
......##............
......##............
......##......##....
.....##........##...
##############..##..
##############...##.
.....##.....##....##
.....##.....##......
....##......##......
....##......##......
....##......##......
...##.......##......
...##.......##......
..##........##......
..##.......##.......
.##.....#.##........
.##.....####........
##.......##.........
##..................
"""

GLYPH_AT = (6, 5)

# The same kana for the small sizes: 1-pixel strokes.
GLYPH_24 = """
.....#..........
.....#..........
.....#.....#....
.....#......#...
###########..#..
....#....#....#.
....#....#......
....#....#......
...#.....#......
...#.....#......
..#......#......
..#...#..#......
.#.....#.#......
#.......#.......
"""

GLYPH_16 = """
...#......
...#...#..
...#....#.
#######..#
..#...#...
..#...#...
.#....#...
.#..#.#...
#....#....
"""

COLOURS = {
    "outline": (0x8E, 0x1B, 0x17, 0xFF),
    "tile": (0xE0, 0x48, 0x3E, 0xFF),
    "light": (0xF0, 0x7A, 0x6E, 0xFF),
    "shadow": (0xA8, 0x26, 0x1F, 0xFF),
    "ink": (0xFF, 0xFF, 0xFF, 0xFF),
}
CLEAR = (0, 0, 0, 0)


def inside_tile(x, y, inset, size=SIZE, corner=2):
    """The rounded square from inset to size - 1 - inset, corners cut by `corner` pixels."""
    lo, hi = inset, size - 1 - inset
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    dx = min(x - lo, hi - x)
    dy = min(y - lo, hi - y)
    return dx + dy >= corner


def artwork(size=SIZE, glyph=GLYPH, glyph_at=GLYPH_AT, light_rows=3, corner=2):
    pixels = [[CLEAR] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if inside_tile(x, y, 1, size, corner):
                pixels[y][x] = COLOURS["light"] if y <= light_rows else COLOURS["tile"]
            elif inside_tile(x, y, 0, size, corner):
                pixels[y][x] = COLOURS["outline"]
    rows = glyph.strip().splitlines()
    ink = {(glyph_at[0] + x, glyph_at[1] + y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"}
    for (x, y) in ink:
        if (x + 1, y + 1) not in ink:
            pixels[y + 1][x + 1] = COLOURS["shadow"]
    for (x, y) in ink:
        pixels[y][x] = COLOURS["ink"]
    return pixels


def write_png(path, pixels, scale):
    size = len(pixels) * scale
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw.extend(pixels[y // scale][x // scale])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def write_svg(path, pixels):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">',
    ]
    for y in range(SIZE):
        x = 0
        while x < SIZE:
            colour = pixels[y][x]
            run = 1
            while x + run < SIZE and pixels[y][x + run] == colour:
                run += 1
            if colour[3]:
                fill = "#%02x%02x%02x" % colour[:3]
                lines.append(f'<rect x="{x}" y="{y}" width="{run}" height="1" fill="{fill}"/>')
            x += run
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "res", "icons")
    os.makedirs(folder, exist_ok=True)
    pixels = artwork()
    for scale in (1, 2, 4, 8):
        write_png(os.path.join(folder, f"kanapix-{SIZE * scale}.png"), pixels, scale)
    write_svg(os.path.join(folder, "kanapix.svg"), pixels)
    small = artwork(24, GLYPH_24, (4, 5), light_rows=2, corner=2)
    write_png(os.path.join(folder, "kanapix-24.png"), small, 1)
    write_png(os.path.join(folder, "kanapix-48.png"), small, 2)
    write_png(os.path.join(folder, "kanapix-16.png"), artwork(16, GLYPH_16, (3, 4), light_rows=1, corner=1), 1)


if __name__ == "__main__":
    main()
