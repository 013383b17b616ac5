#!/usr/bin/env python3
"""Writes the files of this folder that once made a decoder allocate far more than the file holds.

Each must now fail with a text at the cost of a few MiB (tests/kit/codecs/decoder_bounds_test.cpp
measures it). Run from this folder: python3 bounds_make_bad_files.py.
"""
import struct
import zlib


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


sig = b"\x89PNG\r\n\x1a\n"
ihdr_1x1 = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
# A metadata chunk whose length says 2 GiB, with 4 bytes of it present (libpng once allocated and
# zeroed the whole length before reading).
for kind in (b"tEXt", b"zTXt", b"iTXt", b"sPLT"):
    write("bounds_%s_2gib.png" % kind.decode().lower(), sig + ihdr_1x1 + struct.pack(">I", 0x7FFFFFF0) + kind + b"AAAA")

# 16384 x 16384 RGB with a few bytes of image data: deflate cannot give 805 MB from them.
write("bounds_idat_too_small.png",
      sig + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16384, 16384, 8, 2, 0, 0, 0))
      + png_chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + png_chunk(b"IEND", b""))

# GIF: a 16384 x 16384 screen with one full-screen block whose LZW data ends at once.
write("bounds_screen_block_no_data.gif",
      b"GIF89a" + struct.pack("<HHBBB", 16384, 16384, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
      + b"\x2c" + struct.pack("<HHHHB", 0, 0, 16384, 16384, 0) + b"\x02\x01\x44\x00" + b"\x3b")

# JPEG-2000 code streams: SIZ declaring 2^31 - 1 squared in 65535-wide tiles (openjpeg once spent
# 187 MB on its header), and 16384 x 16384 in one tile that has no tile-part at all.
def siz(w, h, tw, th, comps=1):
    body = struct.pack(">HIIIIIIIIH", 0, w, h, 0, 0, tw, th, 0, 0, comps) + b"\x07\x01\x01" * comps
    return b"\xff\x51" + struct.pack(">H", 2 + len(body)) + body


cod = b"\xff\x52" + struct.pack(">HBHBBBBBBB", 12, 0, 0, 1, 0, 5, 4, 4, 0, 1)
qcd = b"\xff\x5c" + struct.pack(">HB", 4, 0x40) + b"\x48"
write("bounds_siz_huge_tiles.j2k", b"\xff\x4f" + siz(0x7FFFFFFF, 0x7FFFFFFF, 65535, 65535) + b"\xff\xd9")
write("bounds_siz_no_tiles.j2k", b"\xff\x4f" + siz(16384, 16384, 16384, 16384) + cod + qcd + b"\xff\xd9")
