#!/usr/bin/env python3
"""Writes the malformed files of this folder: each must fail to decode with a text, never crash.

Run from this folder: python3 make_bad_files.py. The files are committed; this script only
documents how they were made. Every file name ends in the extension of the codec it attacks.
"""
import struct
import zlib


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def png_chunk(kind, data, crc=None):
    c = zlib.crc32(kind + data) & 0xFFFFFFFF if crc is None else crc
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", c)


def bmp(width, height, bpp, compression=0, pixels=b"", colors=0, off=None, header=40):
    palette = b"\0\0\0\0" * colors
    off = 14 + header + len(palette) if off is None else off
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bpp, compression, len(pixels), 2835, 2835, colors, 0)
    info += b"\0" * (header - 40)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(palette) + len(pixels), 0, 0, off) + info + palette + pixels


def tiff_ifd(entries, next_offset=0):
    out = struct.pack("<H", len(entries))
    for tag, typ, count, value in sorted(entries):
        out += struct.pack("<HHII", tag, typ, count, value)
    return out + struct.pack("<I", next_offset)


def gif_header(w, h):
    return b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"


def ico(entries, blobs):
    out = struct.pack("<HHH", 0, 1, len(entries))
    for e in entries:
        out += struct.pack("<BBBBHHII", *e)
    return out + b"".join(blobs)


# ---- empty files and wrong magic, one per codec
for ext in ("bmp", "png", "jpg", "gif", "tif", "ico"):
    write("empty." + ext, b"")
write("magic.bmp", b"BX" + b"\0" * 60)
write("magic.png", b"\x89PNX\r\n\x1a\n" + b"\0" * 40)
write("magic.jpg", b"\xff\xd9\xff" + b"\0" * 40)
write("magic.gif", b"GIF90a" + b"\0" * 40)
write("magic.tif", b"II\x2b\x01" + b"\0" * 40)
write("magic.ico", struct.pack("<HHH", 1, 1, 1) + b"\0" * 40)

# ---- BMP
write("truncated_header.bmp", bmp(10, 10, 24)[:30])
write("truncated_pixels.bmp", bmp(10, 10, 24, pixels=b"\x7f" * 150))
write("huge.bmp", bmp(100000, 100000, 24, pixels=b"\0" * 64))
write("zero_width.bmp", bmp(0, 10, 24, pixels=b"\0" * 64))
write("odd_depth.bmp", bmp(4, 4, 7, pixels=b"\0" * 64))
write("rle_at_24_bits.bmp", bmp(4, 4, 24, compression=1, pixels=b"\x04\x01\0\1"))
write("unknown_header.bmp", bmp(4, 4, 24, pixels=b"\0" * 48)[:14] + struct.pack("<I", 200) + b"\0" * 60)
write("bitfields_without_masks.bmp", bmp(4, 4, 16, compression=3, pixels=b"\0" * 32, header=52))

# ---- PNG
sig = b"\x89PNG\r\n\x1a\n"
ihdr = struct.pack(">IIBBBBB", 64, 64, 8, 2, 0, 0, 0)
idat = zlib.compress(b"".join(b"\0" + bytes(range(64)) * 3 for _ in range(64)))
good = sig + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")
write("truncated.png", good[: len(good) // 2])
write("bad_crc.png", sig + png_chunk(b"IHDR", ihdr, crc=0x12345678) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))
write("huge.png", sig + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 8, 6, 0, 0, 0)) + png_chunk(b"IDAT", zlib.compress(b"\0" * 100)) + png_chunk(b"IEND", b""))
write("zero_size.png", sig + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 0, 5, 8, 2, 0, 0, 0)) + png_chunk(b"IEND", b""))
write("bad_depth.png", sig + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 5, 5, 3, 2, 0, 0, 0)) + png_chunk(b"IEND", b""))
write("no_idat.png", sig + png_chunk(b"IHDR", ihdr) + png_chunk(b"IEND", b""))

# ---- JPEG
soi, eoi = b"\xff\xd8", b"\xff\xd9"
app0 = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\0\1\1\0\0\1\0\1\0\0"


def sof(w, h, comps=3):
    body = struct.pack(">BHHB", 8, h, w, comps) + b"".join(struct.pack(">BBB", i + 1, 0x11, 0) for i in range(comps))
    return b"\xff\xc0" + struct.pack(">H", len(body) + 2) + body


write("header_only.jpg", soi + app0)
write("huge.jpg", soi + app0 + sof(65535, 65535) + eoi)
write("zero_height.jpg", soi + app0 + sof(16, 0) + eoi)
write("no_scan.jpg", soi + app0 + sof(16, 16) + eoi)
write("bad_segment_length.jpg", soi + b"\xff\xe1\x00\x01" + b"\0" * 30)
write("exif_loop.jpg", soi + b"\xff\xe1" + struct.pack(">H", 40) + b"Exif\0\0II*\0\x08\0\0\0\x01\0\x69\x87\x04\0\x01\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0" + eoi)

# ---- GIF
write("no_image.gif", gif_header(10, 10) + b";")
write("cut_after_screen.gif", gif_header(10, 10))
write("huge.gif", gif_header(65535, 65535) + b",\0\0\0\0\1\0\1\0\0\x02\x02\x4c\x01\0;")
write("cut_in_descriptor.gif", gif_header(10, 10) + b",\0\0\0\0\x0a")
write("bad_extension.gif", gif_header(10, 10) + b"!\xf9\x04\x00")

# ---- TIFF (little-endian; tags: 256 width, 257 length, 258 bps, 259 compression, 262 photometric,
# 273 strip offsets, 277 samples, 278 rows per strip, 279 strip byte counts)
def tiff(entries, next_offset=0, tail=b""):
    return b"II*\0" + struct.pack("<I", 8) + tiff_ifd(entries, next_offset) + tail


base = [(256, 3, 1, 8), (257, 3, 1, 8), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1), (277, 3, 1, 1), (278, 3, 1, 8)]
write("first_ifd_outside.tif", b"II*\0" + struct.pack("<I", 100000) + b"\0" * 16)
write("strips_outside.tif", tiff(base + [(273, 4, 1, 100000), (279, 4, 1, 64)]))
write("huge.tif", tiff([(256, 4, 1, 100000), (257, 4, 1, 100000)] + base[2:] + [(273, 4, 1, 200), (279, 4, 1, 64)]))
write("no_width.tif", tiff(base[1:] + [(273, 4, 1, 200), (279, 4, 1, 64)]))
write("ifd_loop_without_size.tif", tiff([(258, 3, 1, 8), (262, 3, 1, 1)], next_offset=8))
write("bad_compression.tif", tiff([e for e in base if e[0] != 259] + [(259, 3, 1, 12345), (273, 4, 1, 200), (279, 4, 1, 64)]))

# ---- ICO
write("zero_count.ico", struct.pack("<HHH", 0, 1, 0) + b"\0" * 16)
write("entry_outside.ico", ico([(16, 16, 0, 0, 1, 32, 1000, 5000)], [b"\0" * 40]))
write("entry_in_directory.ico", ico([(16, 16, 0, 0, 1, 32, 22, 6)], [b"\0" * 40]))
dib = struct.pack("<IiiHHIIiiII", 40, 100000, 200000, 1, 32, 0, 0, 0, 0, 0, 0)
write("huge_entry.ico", ico([(0, 0, 0, 0, 1, 32, len(dib), 22)], [dib]))
dib = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, 0, 0, 0, 0, 0)
write("truncated_entry.ico", ico([(16, 16, 0, 0, 1, 32, len(dib) + 100, 22)], [dib + b"\0" * 100]))
write("png_entry_broken.ico", ico([(0, 0, 0, 0, 1, 32, 20, 22)], [sig + b"\0" * 12]))
