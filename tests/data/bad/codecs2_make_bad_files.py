#!/usr/bin/env python3
"""Writes the malformed files of the second set of codecs (TGA, PCX, WBMP, JPEG-2000, PGX, PNM,
RAS, MNG, PSD, SKA, camera RAW, WMF/EMF): each must fail to decode with a text, never crash.

Run from this folder: python3 codecs2_make_bad_files.py. The files are committed; this script
only documents how they were made. Every file name ends in the extension of the codec it attacks.
"""
import struct
import zlib


def write(name, data):
    with open("codecs2_" + name, "wb") as f:
        f.write(data)


def tga(type_, w, h, bits, descriptor=0):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, type_, 0, 0, 0, 0, 0, w, h, bits, descriptor)


def pcx(w, h, bits, planes, bpl, encoding=1):
    head = bytearray(128)
    head[0:4] = bytes([0x0A, 5, encoding, bits])
    head[4:12] = struct.pack("<HHHH", 0, 0, w - 1, h - 1)
    head[65] = planes
    head[66:68] = struct.pack("<H", bpl)
    return bytes(head)


def png_chunk(kind, data, crc=None):
    c = zlib.crc32(kind + data) & 0xFFFFFFFF if crc is None else crc
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", c)


def psd(channels, h, w, depth, mode, tail=b""):
    return b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, h, w, depth, mode) + tail


def wmf_placeable(w, h, records=b""):
    head = [0xCDD7, 0x9AC6, 0, 0, 0, w, h, 96, 0, 0]
    s = 0
    for v in head:
        s ^= v
    body = records + struct.pack("<IH", 3, 0)
    total = 9 + len(body) // 2
    return struct.pack("<10HH", *head, s) + struct.pack("<HHHIHIH", 1, 9, 0x0300, total, 0, 3, 0) + body


# TGA
write("huge_rle.tga", tga(10, 65535, 65535, 24) + b"\xff\x01\x02\x03")
write("cut_raw.tga", tga(2, 16, 16, 24) + bytes(10))
write("palette_without_map.tga", tga(1, 4, 4, 8) + bytes(16))
write("empty.tga", b"")
# PCX
write("huge.pcx", pcx(65535, 65535, 8, 3, 65535) + b"\xc2\x00")
write("seven_planes.pcx", pcx(8, 8, 1, 7, 2) + bytes(200))
write("short_lines.pcx", pcx(64, 2, 8, 1, 3) + bytes(20))
# WBMP
write("huge.wbmp", bytes([0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0]))
write("rows_missing.wbmp", bytes([0, 0, 0x20, 0x20, 0xFF, 0xFF]))
# JPEG-2000
siz = struct.pack(">HHIIIIIIIIHBBB", 41, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 1, 7, 1, 1)
write("huge_siz.j2k", b"\xff\x4f\xff\x51" + siz + b"\xff\xd9")
write("markers_only.j2k", b"\xff\x4f\xff\x51\x00\x04\xff\xd9")
signature = struct.pack(">I4s4s", 12, b"jP  ", b"\r\n\x87\n")
write("signature_only.jp2", signature)
write("box_too_long.jp2", signature + struct.pack(">I4s", 0xFFFFFFF0, b"ftyp") + b"jp2 ")
write("empty.j2c", b"")
# PGX, PNM
write("depth17.pgx", b"PG ML + 17 2 2\n" + bytes(8))
write("rows_cut.pgx", b"PG ML + 8 16 16\n" + bytes(30))
write("maxval0.pgm", b"P5\n2 2\n0\n" + bytes(4))
write("rows_cut.ppm", b"P6\n16 16\n255\n" + bytes(40))
write("huge.pnm", b"P5 2000000000 2000000000 255\n" + bytes(4))
# Sun raster
write("rows_cut.ras", struct.pack(">8I", 0x59A66A95, 32, 32, 8, 0, 1, 0, 0) + bytes(100))
write("depth16.ras", struct.pack(">8I", 0x59A66A95, 2, 2, 16, 0, 1, 0, 0) + bytes(16))
write("huge_rle.ras", struct.pack(">8I", 0x59A66A95, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 2, 0, 0) + b"\x80\xff\x00")
# MNG
sig = b"\x8aMNG\r\n\x1a\n"
write("huge_canvas.mng", sig + png_chunk(b"MHDR", struct.pack(">7I", 0x7FFFFFFF, 0x7FFFFFFF, 100, 0, 0, 0, 1)) + png_chunk(b"MEND", b""))
write("bad_crc.mng", sig + png_chunk(b"MHDR", struct.pack(">7I", 4, 4, 100, 0, 0, 0, 1), crc=1) + png_chunk(b"MEND", b""))
write("no_image.mng", sig + png_chunk(b"MHDR", struct.pack(">7I", 4, 4, 100, 0, 0, 0, 1)))
# PSD
write("lab.psd", psd(3, 2, 2, 8, 9, bytes(16)))
write("huge.psd", psd(3, 0x7FFFFFFF, 0x7FFFFFFF, 8, 3, bytes(16)))
write("colour_data_too_long.psd", psd(3, 2, 2, 8, 3, struct.pack(">I", 0x7FFFFFFF)))
write("rows_cut.psd", psd(3, 8, 8, 8, 3, bytes(12) + struct.pack(">H", 0) + bytes(20)))
write("rle_counts_too_long.psd", psd(1, 2, 2, 8, 1, bytes(12) + struct.pack(">HHH", 1, 60000, 60000) + bytes(8)))
# SKA
write("header_demands_a_gigabyte.ska", struct.pack("<HHB", 32767, 32767, 3) + bytes([0, 0, 0, 1]))
write("palette_cut.ska", struct.pack("<HHB", 4, 4, 3) + bytes([0, 0, 0, 1]) + bytes(300))
write("pixels_cut.ska", struct.pack("<HHB", 4, 4, 3) + bytes([0, 0, 0, 1]) + bytes(768 + 15))
# Camera RAW
write("tiff_header_and_noise.dng", b"II*\x00\x08\x00\x00\x00" + bytes((i * 31 + 7) % 256 for i in range(300)))
write("crw_signature_only.crw", b"II\x1a\x00\x00\x00HEAPCCDR" + bytes(20))
# WMF / EMF
emf = bytearray(88)
emf[0] = 1
emf[4] = 88
emf[40:44] = b" EMF"
write("enhanced.emf", bytes(emf))
write("no_size.wmf", wmf_placeable(0, 0))
write("header_cut.wmf", wmf_placeable(20, 20)[:30])
# A header whose largest record is 2.8 GB: found by the fuzz target (libwmf allocated it).
write("max_record_too_large.wmf", bytes.fromhex("d7cdc69a0000000000000000000060000000000071570100090000030c000000000053535353535353535353030000000000030000000000"))
# A bitmap record whose header asks for 30000 x 30000 x 24 bits with 40 bytes of bits: libwmf
# allocated the 2.7 GB before reading them.
bmi = struct.pack("<IiiHHIIiiII", 40, 30000, 30000, 1, 24, 0, 0, 0, 0, 0, 0)
params = struct.pack("<I8h", 0x00CC0020, 4, 4, 0, 0, 20, 20, 0, 0) + bmi + bytes(40)
stretch = struct.pack("<IH", 3 + len(params) // 2, 0x0B41) + params
placeable = bytearray(wmf_placeable(20, 20, stretch))
placeable[22 + 12:22 + 16] = struct.pack("<I", 3 + len(params) // 2)  # the largest record
write("bitmap_header_too_large.wmf", bytes(placeable))
