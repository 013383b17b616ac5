#!/usr/bin/env python3
"""Writes the small decode fixtures of the second set of codecs, each with the PNG of what it
must decode to. The PNGs are written here from the same pixel lists, not by the kit.

Run from this folder: python3 codecs2_make_fixtures.py. The files are committed; this script
documents how they were made.
"""
import struct
import zlib


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def png(name, w, h, rows, alpha=False):
    """rows: top row first, each a list of (r, g, b) or (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b""
    for row in rows:
        raw += b"\0" + bytes(v for px in row for v in (px if alpha else px[:3]))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    write(name, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def picture(w, h):
    return [[((x * 37 + y * 11) % 256, (x * 5 + y * 40) % 256, (255 - x * 23) % 256) for x in range(w)] for y in range(h)]


# TGA: 16 bits A1R5G5B5, RLE, top-left origin, one alpha bit (alpha plane 0 or 255).
def tga16():
    w, h = 8, 6
    rows = []
    data = b""
    for y in range(h):
        row = []
        for x in range(w):
            r, g, b = (x * 4) % 32, (y * 5) % 32, (x + y) % 32
            if x >= 5:  # a run at the end of each row
                r, g, b = 31, 0, 15
            a = 0 if (x == 0 and y == 0) else 1
            row.append((r, g, b, a))
        rows.append(row)
    for row in rows:
        lit = row[:5]
        data += bytes([len(lit) - 1])
        for r, g, b, a in lit:
            data += struct.pack("<H", (a << 15) | (r << 10) | (g << 5) | b)
        r, g, b, a = row[5]
        data += bytes([0x80 | 2]) + struct.pack("<H", (a << 15) | (r << 10) | (g << 5) | b)
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, w, h, 16, 0x21)
    write("codecs2_rle16.tga", head + data)
    widen = lambda v: (v * 255 + 15) // 31
    png("codecs2_rle16.tga.png", w, h, [[(widen(r), widen(g), widen(b), 255 if a else 0) for r, g, b, a in row] for row in rows], alpha=True)


# PCX: 4 bits as four 1-bit planes, RLE, 10 x 4, palette in the header.
def pcx_planes():
    w, h = 10, 4
    pal = [((i * 16) % 256, (255 - i * 15) % 256, (i * 60) % 256) for i in range(16)]
    idx = [[(x + 3 * y) % 16 for x in range(w)] for y in range(h)]
    bpl = 2
    head = bytearray(128)
    head[0:4] = bytes([0x0A, 5, 1, 1])
    head[4:12] = struct.pack("<HHHH", 0, 0, w - 1, h - 1)
    head[12:16] = struct.pack("<HH", 72, 72)
    for i, (r, g, b) in enumerate(pal):
        head[16 + 3 * i:19 + 3 * i] = bytes([r, g, b])
    head[65] = 4
    head[66:68] = struct.pack("<H", bpl)
    data = b""
    for row in idx:
        for plane in range(4):
            line = bytearray(bpl)
            for x, v in enumerate(row):
                if (v >> plane) & 1:
                    line[x // 8] |= 0x80 >> (x % 8)
            for byte in line:
                data += bytes([0xC1, byte]) if byte >= 0xC0 else bytes([byte])
    write("codecs2_planes.pcx", bytes(head) + data)
    png("codecs2_planes.pcx.png", w, h, [[pal[v] for v in row] for row in idx])


# PGX: 12 bits, little-endian, signed.
def pgx12():
    w, h = 5, 3
    vals = [[(x * 700 + y * 200) - 2048 for x in range(w)] for y in range(h)]
    data = b"".join(struct.pack("<h", v) for row in vals for v in row)
    write("codecs2_12bit.pgx", b"PG LM - 12 %d %d\n" % (w, h) + data)
    grey = lambda v: ((v + 2048) * 255 + 2047) // 4095  # (v * 255 + m / 2) / m, m = 4095
    png("codecs2_12bit.pgx.png", w, h, [[(grey(v),) * 3 for v in row] for row in vals])


# PPM, plain text, maxval 1000, with comments.
def ppm_plain():
    w, h = 4, 3
    vals = [[((x * 300) % 1001, (y * 450) % 1001, 1000 - x * 100) for x in range(w)] for y in range(h)]
    text = "P3\n# fixture\n%d %d\n# max\n1000\n" % (w, h)
    text += "\n".join(" ".join("%d %d %d" % px for px in row) for row in vals) + "\n"
    write("codecs2_plain.ppm", text.encode())
    s = lambda v: (v * 255 + 500) // 1000
    png("codecs2_plain.ppm.png", w, h, [[(s(r), s(g), s(b)) for r, g, b in row] for row in vals])


# Sun raster: 24 bits, byte-encoded RLE, with a literal 0x80.
def ras_rle():
    w, h = 6, 3
    rows = picture(w, h)
    rows[1][2] = (0x80, 0x80, 0x80)
    raw = b""
    for row in rows:
        line = b"".join(bytes([b, g, r]) for r, g, b in row)
        raw += line + (b"\0" if len(line) % 2 else b"")
    enc = b""
    i = 0
    while i < len(raw):
        v = raw[i]
        n = 1
        while i + n < len(raw) and raw[i + n] == v and n < 256:
            n += 1
        if n >= 3 or v == 0x80:
            enc += bytes([0x80, n - 1, v]) if n > 1 else b"\x80\x00"
            i += n
        else:
            enc += bytes([v])
            i += 1
    head = struct.pack(">8I", 0x59A66A95, w, h, 24, len(enc), 2, 0, 0)
    write("codecs2_rle.ras", head + enc)
    png("codecs2_rle.ras.png", w, h, rows)


# PSD: RGB, 16 bits per channel, PackBits, with an alpha channel.
def psd16():
    w, h = 7, 4
    rows = picture(w, h)
    alpha = [[(x * 40 + y * 9) % 256 for x in range(w)] for y in range(h)]
    chans = [[[px[c] for px in row] for row in rows] for c in range(3)] + [alpha]

    def packbits(line):
        out = b""
        for k in range(0, len(line), 128):
            part = line[k:k + 128]
            out += bytes([len(part) - 1]) + part
        return out
    packed = []
    for ch in chans:
        for row in ch:
            line = b"".join(struct.pack(">H", v * 257) for v in row)
            packed.append(packbits(line))
    out = b"8BPS" + struct.pack(">H6xHIIHH", 1, 4, h, w, 16, 3)
    out += struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", 0)
    out += struct.pack(">H", 1) + b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed)
    write("codecs2_rgb16_alpha.psd", out)
    png("codecs2_rgb16_alpha.psd.png", w, h, [[rows[y][x] + (alpha[y][x],) for x in range(w)] for y in range(h)], alpha=True)


def wbmp():
    w, h = 13, 3
    bits = [[(x * y + x) % 3 == 0 for x in range(w)] for y in range(h)]
    data = b""
    for row in bits:
        line = bytearray((w + 7) // 8)
        for x, white in enumerate(row):
            if white:
                line[x // 8] |= 0x80 >> (x % 8)
        data += bytes(line)
    write("codecs2_image.wbmp", bytes([0, 0, w, h]) + data)
    png("codecs2_image.wbmp.png", w, h, [[(255, 255, 255) if v else (0, 0, 0) for v in row] for row in bits])


def ska():
    w, h = 5, 3
    pal = [((i * 7) % 256, (i * 13) % 256, (255 - i) % 256) for i in range(256)]
    idx = [[(x * 50 + y * 3) % 256 for x in range(w)] for y in range(h)]
    data = struct.pack("<HHB", w, h, 3) + bytes([0, 0, 0, 1]) + bytes(v for c in pal for v in c)
    data += bytes(v for row in idx for v in row)
    write("codecs2_image.ska", data)
    png("codecs2_image.ska.png", w, h, [[pal[v] for v in row] for row in idx])


for make in (tga16, pcx_planes, pgx12, ppm_plain, ras_rle, psd16, wbmp, ska):
    make()
