#!/usr/bin/env python3
"""Writes the small reader fixtures of Dorvane's tests (tests/data/deskew/*).

Each file is written here from the format's published layout with the standard library only, so
the tests read files that none of the suite's own encoders produced. Every fixture holds one of
three 19 x 7 patterns, which test_fixtures.cpp recomputes:
  bilevel  black where (x + 2y) mod 5 < 2
  grey     (13x + 29y) mod 256
  colour   R = 40x mod 256, G = 36y mod 256, B = 20(x + y) mod 256
Run it from anywhere; it rewrites the files beside itself.
"""
import os
import struct
import zlib

W, H = 19, 7
HERE = os.path.dirname(os.path.abspath(__file__))


def black(x, y):
    return (x + 2 * y) % 5 < 2


def grey(x, y):
    return (13 * x + 29 * y) % 256


def colour(x, y):
    return (40 * x % 256, 36 * y % 256, 20 * (x + y) % 256)


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def bits_row(y, one_is_black):
    """Packed 1-bit row, leftmost pixel in the top bit."""
    out = bytearray((W + 7) // 8)
    for x in range(W):
        bit = black(x, y) if one_is_black else not black(x, y)
        if bit:
            out[x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def pad4(b):
    return b + b"\0" * ((-len(b)) % 4)


# ---- BMP: 1-bit (palette black, white) and 8-bit RLE8 grey (.rle) ----
def bmp(bpp, palette, rows, compression=0):
    pal = b"".join(struct.pack("<BBBB", c[2], c[1], c[0], 0) for c in palette)
    data = rows
    off = 14 + 40 + len(pal)
    head = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bpp, compression, len(data), 11811, 11811, len(palette), 0)
    return head + info + pal + data


rows1 = b"".join(pad4(bits_row(y, one_is_black=False)) for y in reversed(range(H)))
save("bilevel.bmp", bmp(1, [(0, 0, 0), (255, 255, 255)], rows1))

rle = bytearray()
for y in reversed(range(H)):
    x = 0
    while x < W:
        v = grey(x, y)
        n = 1
        while x + n < W and grey(x + n, y) == v and n < 255:
            n += 1
        rle += bytes([n, v])
        x += n
    rle += b"\0\0"
rle += b"\0\1"
save("grey-rle8.rle", bmp(8, [(i, i, i) for i in range(256)], bytes(rle), compression=1))


# ---- PNG: 8-bit grey and 8-bit palette colour ----
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(colour_type, raw_rows, plte=None):
    ihdr = struct.pack(">IIBBBBB", W, H, 8, colour_type, 0, 0, 0)
    body = png_chunk(b"IHDR", ihdr)
    if plte:
        body += png_chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    body += png_chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in raw_rows)))
    return b"\x89PNG\r\n\x1a\n" + body + png_chunk(b"IEND", b"")


save("grey.png", png(0, [bytes(grey(x, y) for x in range(W)) for y in range(H)]))
palette = []
index = {}
for y in range(H):
    for x in range(W):
        c = colour(x, y)
        if c not in index:
            index[c] = len(palette)
            palette.append(c)
save("colour-palette.png", png(3, [bytes(index[colour(x, y)] for x in range(W)) for y in range(H)], palette))


# ---- TIFF: uncompressed 1-bit min-is-white, little-endian, one strip ----
def tiff_bilevel():
    strip = b"".join(bits_row(y, one_is_black=True) for y in range(H))
    entries = [
        (256, 3, 1, W), (257, 3, 1, H), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 0),
        (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, H), (279, 4, 1, len(strip)),
    ]
    ifd_off = 8 + len(strip)
    ifd = struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        ifd += struct.pack("<HHI", tag, typ, count) + (struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value))
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_off) + strip + ifd


save("bilevel.tif", tiff_bilevel())


# ---- GIF: the colour pattern with its palette, LZW written out ----
def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0
    size = min_size + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w])
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
            if nxt - 1 == (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            nxt, size = end + 1, min_size + 1
        w = (k,)
    emit(table[w])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif():
    pal = palette + [(0, 0, 0)] * (256 - len(palette))
    data = lzw([index[colour(x, y)] for y in range(H) for x in range(W)], 8)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"
    return (b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF7, 0, 0) + b"".join(bytes(c) for c in pal) +
            b"," + struct.pack("<HHHHB", 0, 0, W, H, 0) + b"\x08" + blocks + b";")


save("colour.gif", gif())


# ---- PCX: 8-bit grey with RLE and a 256-colour palette; DCX around it ----
def pcx():
    out = bytearray(struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, W - 1, H - 1, 300, 300))
    out += b"\0" * 48 + b"\0" + bytes([1]) + struct.pack("<HH", W + 1, 1) + b"\0" * 58
    for y in range(H):
        row = [grey(x, y) for x in range(W)] + [0]
        for v in row:
            if v >= 0xC0:
                out += bytes([0xC1, v])
            else:
                out.append(v)
    out += b"\x0c" + b"".join(bytes([i, i, i]) for i in range(256))
    return bytes(out)


save("grey.pcx", pcx())
save("grey.dcx", struct.pack("<II", 987654321, 4 + 4 * 1024) + b"\0" * (4 * 1023) + pcx())


# ---- Targa: 24-bit, run-length (type 10), top-left origin ----
def tga():
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, W, H, 24, 0x20))
    for y in range(H):
        for x in range(W):
            r, g, b = colour(x, y)
            out += bytes([0, b, g, r])  # raw packet of one pixel
    return bytes(out)


save("colour.tga", tga())


# ---- WBMP: type 0, 1 = white ----
def wbmp():
    return bytes([0, 0, W, H]) + b"".join(bits_row(y, one_is_black=False) for y in range(H))


save("bilevel.wbmp", wbmp())


# ---- ICO: one 32-bit entry (BMP without file header, AND mask) ----
def ico():
    xor = b"".join(b"".join(struct.pack("<BBBB", colour(x, y)[2], colour(x, y)[1], colour(x, y)[0], 255) for x in range(W))
                   for y in reversed(range(H)))
    mask = b"".join(pad4(b"\0" * ((W + 7) // 8)) for _ in range(H))
    dib = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(dib), 22) + dib


save("colour.ico", ico())

# ---- PNM plain greymap ----
save("grey-plain.pgm", ("P2\n# plain greymap\n%d %d\n255\n" % (W, H) +
                        "\n".join(" ".join(str(grey(x, y)) for x in range(W)) for y in range(H)) + "\n").encode())
