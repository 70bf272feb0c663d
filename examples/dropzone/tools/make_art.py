#!/usr/bin/env python3
"""Writes the example's PNG art and its bitmap font into the package folder."""
import os
import struct
import sys
import zlib


def write_png(path, w, h, pixel):
    rows = b""
    for y in range(h):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# 3 x 5 cells of the characters the score label shows.
GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111", "S": "111100111001111", "C": "111100100100111",
    "O": "111101101101111", "R": "110101110101101", "E": "111100111100111",
    "T": "111010010010010", "P": "111101111100100", ":": "000010000010000",
}
CELL = 3  # pixels per font cell


def main(out):
    for d in ("media/image", "media/font"):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    img = os.path.join(out, "media/image")
    write_png(os.path.join(img, "sky.png"), 480, 320,
              lambda x, y: (40 + y * 80 // 320, 60 + y * 100 // 320, 140, 255))
    write_png(os.path.join(img, "crate.png"), 32, 32,
              lambda x, y: (200, 140, 60, 255) if 3 < x < 28 and 3 < y < 28 else (90, 50, 20, 255))

    def dot(x, y):
        inside = (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 56
        return (250, 230, 60, 255) if inside else (0, 0, 0, 0)
    write_png(os.path.join(img, "dot.png"), 16, 16, dot)

    # Font page: one glyph per slot of 4 x 6 cells.
    chars = sorted(GLYPHS)
    gw, gh = 4 * CELL, 6 * CELL
    pw, ph = gw * len(chars), gh

    def page(x, y):
        i, cx, cy = x // gw, (x % gw) // CELL, y // CELL
        if cx < 3 and cy < 5 and GLYPHS[chars[i]][cy * 3 + cx] == "1":
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)
    write_png(os.path.join(out, "media/font/pixel_0.png"), pw, ph, page)
    fnt = ('info face="Pixel" size=15 bold=0 italic=0 charset="" unicode=0 stretchH=100 '
           'smooth=0 aa=1 padding=0,0,0,0 spacing=0,0 outline=0\n'
           'common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n'
           'page id=0 file="pixel_0.png"\nchars count=%d\n' % (gh, gw, pw, ph, len(chars) + 1))
    fnt += "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15\n" % gw
    for i, c in enumerate(chars):
        fnt += ("char id=%d x=%d y=0 width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15\n"
                % (ord(c), i * gw, 3 * CELL, 5 * CELL, gw))
    fnt += "kernings count=0\n"
    with open(os.path.join(out, "media/font/pixel.fnt"), "w") as f:
        f.write(fnt)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "package"))
