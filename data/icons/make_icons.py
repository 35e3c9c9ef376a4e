#!/usr/bin/env python3
"""Writes Glyphmint's application icons as PNGs: 16 and 32 pixels from the pixel art below,
48 pixels from the 16-pixel art at three times its size (whole pixels, so as crisp as the
small ones), and 22, 24, 64, 128 and 256 pixels rendered from the scalable icon.

The pixel art is held below as text, one character per pixel: a light-grey key lies on
its side, its ring to the right, its shaft running left and its bit hanging down at the
left end, over a dithered grey shadow on a transparent ground. Only black, dark grey,
light grey and white of the classic 16-colour palette are used, with a black outline.

    python3 make_icons.py                 # rewrites hicolor/*/apps/glyphmint.png
    python3 make_icons.py --preview DIR   # also writes 256-pixel previews on a light and a
                                          # dark ground into DIR, to look at the art

The pixel icons are put together with zlib and struct; the larger ones need rsvg-convert
(Debian package librsvg2-bin), which draws hicolor/scalable/apps/glyphmint.svg.
"""

import argparse
import pathlib
import struct
import subprocess
import zlib

# One character per pixel.
PALETTE = {
    ".": (0, 0, 0, 0),  # transparent
    "K": (0, 0, 0, 255),  # black
    "D": (128, 128, 128, 255),  # dark grey
    "L": (192, 192, 192, 255),  # light grey
    "W": (255, 255, 255, 255),  # white
}

ICON_16 = """
................
................
................
.........KKKK...
........KWWWLK..
.KKKKKKKWLDDLDK.
KWWWWWWWWD..WDKD
KWLLLLLLLD..WDK.
KWLLDKKKLLWWLDKD
KWLLDKD.KLDDDKD.
KWDKWK...KKKKD..
KWDKWKD...D.D...
.KKKKD..........
..D.D...........
................
................
"""

ICON_32 = """
................................
................................
................................
................................
................................
................................
...................KKKKK........
.................KKWWWWWKK......
................KWWWLLLLWWK.....
...............KWWLLLLLLLLWK....
..........KK..KWWLLLLLLLLLLWK...
.........KWWK.KWLLLDDDDLLLLDKD..
..KKKKKKKKWDKKWWLLDDKKKWLLLLWKD.
.KWWWWWWWWWLWWWLLLDK.D.KWLLLDK..
.KWLLLLLLLLLLLLLLLDKD.DKWLLLDKD.
.KWLLLLLDDLDDDLLLLDK.D.KWLLLDK.D
.KWLLLLLDKWDKKWLLLLWKKKWWLLDDKD.
.KWLLLLLDKWDKDKWLLLLWWWWLLLDKD.D
.KWDDDLLDKKKD.KWLLLLLLLLLLDDK.D.
.KWDKKWLDK.D.D.KWLLLLLLLLDDK.D..
.KWDKKWDDKD.D...KWDLLLLDDDK.D.D.
.KWDKKWDKD.D.....KKWDDDDKK.D.D..
.KWDKKWDK.D.......DKKKKKD.D.D...
..KK.DKK.D.........D.D.D.D.D....
....D.D.D.D...........D.D.......
.....D...D......................
................................
................................
................................
................................
................................
................................
"""

# Sizes drawn from the scalable icon: panels and menus (22, 24), application grids and docks.
RENDERED_SIZES = (22, 24, 64, 128, 256)

# Sizes made of the pixel art by repeating each pixel: (size, art, art's size).
ENLARGED = ((48, "ICON_16", 16),)

PREVIEW_SIZE = 256
PREVIEW_GROUNDS = ((240, 240, 240), (40, 40, 40))


def parse(art, size):
    rows = art.split()
    if len(rows) != size or any(len(row) != size for row in rows):
        raise ValueError(f"the {size} x {size} art is not {size} x {size}")
    return [[PALETTE[ch] for ch in row] for row in rows]


def write_png(path, pixels):
    """Writes rows of (r, g, b, a) tuples as an 8-bit RGBA PNG."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def enlarge(pixels, factor):
    """Each pixel as a factor x factor square."""
    return [[px for px in row for _ in range(factor)] for row in pixels for _ in range(factor)]


def preview(pixels):
    """Nearest-neighbour enlargement, once on each ground, side by side."""
    scale = PREVIEW_SIZE // len(pixels)
    rows = []
    for y in range(PREVIEW_SIZE):
        row = []
        for ground in PREVIEW_GROUNDS:
            for x in range(PREVIEW_SIZE):
                r, g, b, a = pixels[y // scale][x // scale]
                row.append((r, g, b, 255) if a else ground + (255,))
        rows.append(row)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", type=pathlib.Path, metavar="DIR",
                        help="also write enlarged previews into DIR")
    args = parser.parse_args()

    here = pathlib.Path(__file__).resolve().parent
    for size, art in ((16, ICON_16), (32, ICON_32)):
        pixels = parse(art, size)
        write_png(here / "hicolor" / f"{size}x{size}" / "apps" / "glyphmint.png", pixels)
        if args.preview:
            write_png(args.preview / f"glyphmint-{size}-preview.png", preview(pixels))
    for size, art_name, art_size in ENLARGED:
        pixels = enlarge(parse(globals()[art_name], art_size), size // art_size)
        write_png(here / "hicolor" / f"{size}x{size}" / "apps" / "glyphmint.png", pixels)
    svg = here / "hicolor" / "scalable" / "apps" / "glyphmint.svg"
    for size in RENDERED_SIZES:
        out = here / "hicolor" / f"{size}x{size}" / "apps" / "glyphmint.png"
        out.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                        "--output", str(out), str(svg)], check=True)


if __name__ == "__main__":
    main()
