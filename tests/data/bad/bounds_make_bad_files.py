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


# TIFF: a page of gigabytes whose strips or tiles the file does not hold (the bitmap was once
# allocated before libtiff found the data missing).
def tiff(entries):
    """A little-endian TIFF of one page: entries are (tag, type, count, value) with value an int
    (SHORT or LONG, one value) or bytes stored after the directory."""
    entries = sorted(entries)
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd, extra = b"", b""
    for tag, kind, count, value in entries:
        if isinstance(value, bytes):
            ifd += struct.pack("<HHII", tag, kind, count, data_at + len(extra))
            extra += value
        elif kind == 3:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    return b"II*\0" + struct.pack("<I", ifd_at) + struct.pack("<H", len(entries)) + ifd + b"\0\0\0\0" + extra


def page(w, h, bps, spp, photometric, compression, offset, count, tiled=False, more=()):
    e = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, bps), (259, 3, 1, compression),
         (262, 3, 1, photometric), (277, 3, 1, spp)]
    if tiled:
        e += [(322, 4, 1, w), (323, 4, 1, h), (324, 4, 1, offset), (325, 4, 1, count)]
    else:
        e += [(273, 4, 1, offset), (278, 4, 1, h), (279, 4, 1, count)]
    return e + list(more)


# 16384 x 16384 grey, uncompressed, its one strip far beyond the end of the file.
write("bounds_strip_beyond_end.tif", tiff(page(16384, 16384, 8, 1, 1, 1, 1 << 20, 16384 * 16384)))
# 16384 x 16384 RGB, LZW, a strip of 8 bytes in the file: LZW cannot give 805 MB from them.
f = tiff(page(16384, 16384, 8, 3, 2, 5, 0, 8))
write("bounds_lzw_strip_tiny.tif", tiff(page(16384, 16384, 8, 3, 2, 5, len(f), 8)) + b"\x80\0\x20\x10\x08\x04\x02\x01")
# 16384 x 16384 RGB in one tile (libtiff's RGBA reader, 1 GiB), the tile beyond the end.
write("bounds_tile_beyond_end.tif", tiff(page(16384, 16384, 8, 3, 2, 8, 1 << 20, 1 << 20, tiled=True)))
# 16384 x 16384 bilevel, CCITT G4, a strip of 4 bytes: a row costs at least a bit.
f = tiff(page(16384, 16384, 1, 1, 0, 4, 0, 4))
write("bounds_g4_strip_tiny.tif", tiff(page(16384, 16384, 1, 1, 0, 4, len(f), 4)) + b"\xff\xff\xff\xff")

# BMP: 16384 x 16384 RLE8 whose data is an end-of-bitmap code at once (every pixel index 0).
bih = struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 8, 1, 2, 2835, 2835, 2, 0)
write("bounds_rle8_ends_at_once.bmp",
      b"BM" + struct.pack("<IHHI", 14 + 40 + 8 + 2, 0, 0, 14 + 40 + 8) + bih + b"\0\0\0\0\xff\xff\xff\0" + b"\0\1")

# PSD: 30000 x 2000 grey, PackBits, every row packed to 0 bytes (rows padded with 0).
write("bounds_rle_rows_empty.psd",
      b"8BPS" + struct.pack(">H6xHIIHH", 1, 1, 2000, 30000, 8, 1) + struct.pack(">III", 0, 0, 0)
      + struct.pack(">H", 1) + b"\0\0" * 2000)

# JPEG-2000: 16384 x 11328 in 45312 tiles of 64 x 64 and no tile-part (found by fuzzing: openjpeg
# set up every tile while reading the header, 290 MB and 20 s under the sanitizers). The bytes
# after the component's sizes are the fuzzer's own.
write("bounds_many_tiles_no_data.j2k",
      b"\xff\x4f\xff\x51" + struct.pack(">HHIIIIIIIIH", 41, 0, 16384, 11328, 0, 0, 64, 64, 0, 0, 1)
      + b"\x00\x05\x04\x04\x00\x01\xd9")

# TIFF found by fuzzing: 16384 x 16384 with 16384 samples per pixel in compression 0xFF05, which
# libtiff cannot read; the RGBA reader allocated and zeroed 1 GiB and skipped every strip (50 s
# under the sanitizers). Kept as the fuzzer wrote it.
write("bounds_unknown_compression.tif", bytes.fromhex(
    "49492a00080000000900000104000100000000400000010104000100000000400000020103000100000008000000030103000100000005fffb0006010300010000000200000011010400010000007a0000001501030001000000fdffffffe9fef7000100000000400000170104000100000008000000000000000c0b18162421302c3c372048425410"))

# TIFF: 16384 x 16384 LogL in SGILog with 16 bytes of strip: its run coding gives at most 129
# pixels of a byte plane per 2 bytes, so the page cannot come from them (it decoded whole, 1.8 GB).
write("bounds_sgilog_strip_tiny.tif", bytes.fromhex(
    "49492a0008000000090000010400010000000040000001010400010000000040000002010300010000001000000003010300010000007487000006010300010000004c80000011010400010000007a000000150103000100000001000000160104000100000000400000170104000100000010000000000000000b30557a9fc4e90e33587da2c7ec1136"))

# JPEG: 16384 x 16384 grey, arithmetic coded (SOF9), 64 zero bytes of scan and the end marker:
# the arithmetic decoder meets the marker silently and goes on with zeros.
write("bounds_arithmetic_scan_ends.jpg", bytes.fromhex(
    "ffd8ffdb004300" + "01" * 64 + "ffc9000b084000400001011100ffda0008010100003f00" + "00" * 64 + "ffd9"))


# JPEG found by fuzzing: the same picture whose 60 bytes of scan give all 16384 rows before the
# decoder needs the end marker (1 GB and more than 15 s under the sanitizers).
write("bounds_arithmetic_fills_from_few_bytes.jpg", bytes.fromhex(
    "ffd8ffdb004300010101017f1f0000" + "01" * 60 + "ffc9000b084000400001011100ffda0008010100003f00"
    "00000000000000000000cf000000000000e1" + "01" * 25 + "000001" + "00" * 18 + "ffd9"))

# GIF: a 16384 x 16384 screen and two 1 x 1 blocks, the second with a table of its own (so the
# picture is 24-bit): the screen beyond the blocks is fill that 56 bytes cannot pay for.
write("bounds_screen_beyond_blocks.gif", bytes.fromhex(
    "47494638396100400040800000000000ffffff2c00000000010001000002024401002c01000100010001008010203040506002024401003b"))
