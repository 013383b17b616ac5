#!/usr/bin/env python3
"""Writes the malformed enhanced metafiles (EMF) of this folder: each lies about a size, a count
or an object, and must fail to decode with a text, never crash. They also seed the EMF fuzz
target.

Run from this folder: python3 emf_make_bad_files.py. The files are committed; this script only
documents how they were made.
"""
import struct


def rec(kind, body):
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf(records, bounds=(0, 0, 100, 100), frame=(0, 0, 2646, 2646), handles=4, count=None, size=None):
    body = b"".join(records) + rec(14, struct.pack("<III", 0, 16, 20))
    head = struct.pack("<iiii", *bounds) + struct.pack("<iiii", *frame)
    head += struct.pack("<IIIIHHIIIiiii", 0x464D4520, 0x10000,
                        108 + len(body) if size is None else size,
                        len(records) + 2 if count is None else count, handles, 0,
                        0, 0, 0, 1024, 768, 270, 203)
    head += struct.pack("<IIIii", 0, 0, 0, 270000, 203000)
    return rec(1, head) + body


def write(name, data):
    with open("emf_" + name + ".emf", "wb") as f:
        f.write(data)


brush = [rec(39, struct.pack("<IIII", 1, 0, 0xFF, 0)), rec(37, struct.pack("<I", 1))]
rect = [rec(43, struct.pack("<iiii", 10, 10, 50, 30))]
good = emf(brush + rect)

# A record whose size runs past the end of the file.
b = bytearray(good)
b[112:116] = struct.pack("<I", 0x7FFFFFF0)
write("record_beyond_file", bytes(b))
# The header's file size larger than the file.
write("size_beyond_file", emf(brush + rect, size=4096))
# Cut before the end-of-file record, with the header's size cut as well.
cut = bytearray(good[:-20])
cut[48:52] = struct.pack("<I", len(cut))
write("no_end_record", bytes(cut))
# More records counted than there are.
write("record_count_wrong", emf(brush + rect, count=1000))
# A brush created in entry 200 of a table of 4.
write("object_outside_table", emf([rec(39, struct.pack("<IIII", 200, 0, 0xFF, 0))] + rect))
# A second header record in the middle.
write("second_header", emf(brush + [good[:108]] + rect))
# Bounds empty: nothing to draw.
write("empty_bounds", emf(brush + rect, bounds=(50, 50, 50, 50)))
# A record of 4 bytes.
b = bytearray(good)
b[112:116] = struct.pack("<I", 4)
write("record_too_small", bytes(b))
# A bitmap carrying a PNG whose own header claims 30000 x 30000 pixels in 200 bytes: it would
# be decoded whole.
png = b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0)
png += b"\0" * (200 - len(png))
bmi = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 0, 5, len(png), 0, 0, 0, 0)  # BI_PNG
fixed = struct.pack("<iiiiiiiiii", 10, 10, 60, 60, 10, 10, 0, 0, 4, 4)
stretch = fixed + struct.pack("<IIIIIIii", 80, 40, 120, len(png), 0, 0x00CC0020, 50, 50) + bmi + png
write("embedded_png_too_large", emf([rec(81, stretch)]))
# Ellipses with a pen as wide as the picture, on a picture of 4096 pixels.
pen = [rec(38, struct.pack("<IIiiI", 1, 0x10000, 100, 0, 0xFF00)), rec(37, struct.pack("<I", 1))]
write("too_costly_to_draw", emf(pen + [rec(42, struct.pack("<iiii", 0, 0, 100, 100))] * 150,
                                frame=(0, 0, 108373, 108373)))
# emf_beyond_drawing_range.emf is kept as the fuzz target found it: a path reaching two thousand
# million units away, beyond cairo's fixed point, where its coordinates wrap around (drawing it
# took minutes). This script does not write it.
