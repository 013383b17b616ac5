#!/usr/bin/env python3
"""Draws Plenwick's own pictures: the program icon (plenwick.png) and the preview's
placeholder "无法显示.bmp" (an 8-bit palette BMP, shown for files the preview cannot show).
Run it in this folder after changing a drawing; the outputs are committed."""
import struct
import zlib


def png(path, w, h, pixel):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(rows, 9)))
        f.write(chunk(b'IEND', b''))


def icon_pixel(x, y):
    # A page with a folded corner, a red "PDF" band and grey text lines, on transparency.
    s = 64
    left, right, top, bottom, fold = 10, 54, 4, 60, 14
    if not (left <= x < right and top <= y < bottom):
        return (0, 0, 0, 0)
    if x - (right - fold) > y - top:  # cut corner
        return (0, 0, 0, 0)
    if x - (right - fold) == y - top or (x >= right - fold and y == top + fold) or \
       (x == right - fold and y <= top + fold):
        return (90, 90, 90, 255)
    if x in (left, right - 1) or y in (top, bottom - 1):
        return (90, 90, 90, 255)
    if 36 <= y < 50:
        return (200, 30, 30, 255)
    if y in (18, 23, 28) and left + 6 <= x < right - 8:
        return (150, 160, 175, 255)
    return (255, 255, 255, 255)


def placeholder(path, w=120, h=150):
    # Palette: 0 white, 1 light grey, 2 dark grey, 3 red.
    palette = [(255, 255, 255), (232, 232, 232), (128, 128, 128), (210, 40, 40)]
    def index(x, y):
        fx0, fy0, fx1, fy1 = 20, 35, 100, 115
        if fx0 <= x < fx1 and fy0 <= y < fy1:
            if x in (fx0, fx0 + 1, fx1 - 1, fx1 - 2) or y in (fy0, fy0 + 1, fy1 - 1, fy1 - 2):
                return 2
            u, v = x - fx0, y - fy0
            if abs(u - v) <= 2 or abs(u + v - (fx1 - fx0)) <= 2:
                return 3
            if v > 55 - (u % 40 if u < 40 else 40 - (u - 40) % 40) // 2:  # hills
                return 2
            return 0
        return 1
    stride = (w + 3) // 4 * 4
    pixels = bytearray()
    for row in range(h):  # bottom-up
        y = h - 1 - row
        line = bytes(index(x, y) for x in range(w))
        pixels += line + b'\0' * (stride - w)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette) + b'\0' * 4 * (256 - len(palette))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels), 3780, 3780, 256, 0)
    offset = 14 + len(header) + len(pal)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset))
        f.write(header + pal + pixels)


if __name__ == '__main__':
    png('plenwick.png', 64, 64, icon_pixel)
    placeholder('无法显示.bmp')
