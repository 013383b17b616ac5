#!/usr/bin/env python3
"""Writes the enhanced metafiles (EMF) of tests/data/codecs: small pictures made of the records
that office programs write most (objects, shapes, paths, polylines, clipping, a small bitmap).
They are opened by the codec tests and seed the EMF fuzz target.

Run from this folder: python3 emf_make_fixtures.py. The files are committed; this script only
documents how they were made.
"""
import struct


def rec(kind, body):
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf(records, bounds, frame, handles):
    body = b"".join(records) + rec(14, struct.pack("<III", 0, 16, 20))
    count = len(records) + 2
    head = struct.pack("<iiii", *bounds) + struct.pack("<iiii", *frame)
    head += struct.pack("<IIIIHHIIIiiii", 0x464D4520, 0x10000, 108 + len(body), count, handles, 0,
                        0, 0, 0, 1024, 768, 270, 203)
    head += struct.pack("<IIIii", 0, 0, 0, 270000, 203000)
    return rec(1, head) + body


def i32s(*v):
    return struct.pack("<%di" % len(v), *v)


def brush(h, colorref):
    return [rec(39, struct.pack("<IIII", h, 0, colorref, 0)), rec(37, struct.pack("<I", h))]


def pen(h, style, width, colorref):
    return [rec(38, struct.pack("<IIiiI", h, style, width, 0, colorref)), rec(37, struct.pack("<I", h))]


def poly16(kind, points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    body = i32s(min(xs), min(ys), max(xs), max(ys)) + struct.pack("<I", len(points))
    body += b"".join(struct.pack("<hh", *p) for p in points)
    if len(body) % 4:
        body += b"\0" * (4 - len(body) % 4)
    return rec(kind, body)


# A red rectangle and a blue line, as the codec test writes it.
shapes = brush(1, 0x0000FF) + pen(2, 5, 0, 0) + [rec(43, i32s(10, 10, 50, 30))]
shapes += pen(3, 0x10000, 3, 0xFF0000) + [rec(27, i32s(0, 80)), rec(54, i32s(100, 80))]
with open("emf_shapes.emf", "wb") as f:
    f.write(emf(shapes, (0, 0, 100, 100), (0, 0, 2646, 2646), 4))

# Mapping mode, window and viewport, saved state, ellipse, round rectangle, polygon,
# polyline, a path filled, a clip rectangle and a 2 x 2 bitmap stretched.
more = [rec(17, struct.pack("<I", 8)),                    # EMR_SETMAPMODE MM_ANISOTROPIC
        rec(9, i32s(200, 100)), rec(10, i32s(0, 0)),      # window extent, origin
        rec(11, i32s(120, 60)), rec(12, i32s(0, 0)),      # viewport extent, origin
        rec(33, b""),                                     # EMR_SAVEDC
        rec(18, struct.pack("<I", 1))]                    # EMR_SETBKMODE TRANSPARENT
more += brush(1, 0x00FF00) + pen(2, 0, 2, 0x000000)
more += [rec(42, i32s(10, 10, 90, 60)),                    # EMR_ELLIPSE
         rec(44, i32s(100, 10, 190, 60, 20, 20))]          # EMR_ROUNDRECT
more += brush(3, 0x800080)
more += [poly16(86, [(20, 70), (60, 95), (100, 70)]),       # EMR_POLYGON16
         poly16(87, [(110, 70), (140, 95), (170, 70), (195, 95)]),  # EMR_POLYLINE16
         rec(34, struct.pack("<i", -1)),                   # EMR_RESTOREDC
         rec(59, b""), rec(27, i32s(5, 5)), rec(54, i32s(30, 5)), rec(54, i32s(30, 20)),
         rec(61, b""), rec(60, b""),                        # path: begin, lines, close, end
         rec(74, i32s(0, 0, 200, 100)),                     # EMR_FILLPATH
         rec(30, i32s(0, 0, 200, 100))]                     # EMR_INTERSECTCLIPRECT
# EMR_STRETCHDIBITS: 2 x 2 pixels, 24 bits, drawn at (150, 5) as 40 x 20.
bmi = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0)
bits = bytes([0, 0, 255, 0, 255, 0, 0, 0]) + bytes([255, 0, 0, 255, 255, 255, 0, 0])
fixed = i32s(150, 5, 190, 25) + i32s(150, 5) + i32s(0, 0, 2, 2)
offBmi = 8 + len(fixed) + 4 * 8
body = fixed + struct.pack("<IIIIIIi", offBmi, len(bmi), offBmi + len(bmi), len(bits), 0, 0x00CC0020, 40)
body += struct.pack("<i", 20) + bmi + bits
more.append(rec(81, body))
with open("emf_records.emf", "wb") as f:
    f.write(emf(more, (0, 0, 120, 60), (0, 0, 3175, 1588), 4))

# Records that the drawing cost reads from the library's SVG in their own ways: a world
# transform turning a rectangle, a dotted pen, arcs and a pie, a Bezier curve, and text (as
# characters and as glyph indices).
scan = brush(1, 0x00FFFF) + pen(2, 0x10002, 1, 0x000000)  # PS_GEOMETRIC | PS_DOT
scan += [rec(27, i32s(5, 5)), rec(54, i32s(95, 5)),                  # a dotted line
         rec(45, i32s(10, 10, 60, 60, 60, 35, 10, 35)),               # EMR_ARC
         rec(47, i32s(40, 40, 90, 90, 90, 65, 40, 65)),               # EMR_PIE
         poly16(85, [(0, 0), (30, 90), (60, -10), (90, 90)])]         # EMR_POLYBEZIER16
scan += [rec(35, struct.pack("<6f", 0.7, 0.7, -0.7, 0.7, 50, 0)),    # EMR_SETWORLDTRANSFORM
         rec(43, i32s(10, 10, 30, 30)),
         rec(35, struct.pack("<6f", 1, 0, 0, 1, 0, 0))]
face = "DejaVu Sans".encode("utf-16le").ljust(64, b"\0")
scan += [rec(82, struct.pack("<I", 3) + struct.pack("<iiiiiBBBBBBBB", -12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + face),
         rec(37, struct.pack("<I", 3))]
text = "Hello".encode("utf-16le") + b"\0\0"
off = 8 + 16 + 12 + 40
body = i32s(0, 0, 100, 100) + struct.pack("<Iff", 1, 0, 0) + i32s(20, 80) + struct.pack("<III", 5, off, 0)
body += i32s(0, 0, -1, -1) + struct.pack("<I", off + len(text)) + text + struct.pack("<5I", 8, 8, 8, 8, 8)
scan.append(rec(84, body))                                            # EMR_EXTTEXTOUTW
# The same text again as glyph indices (ETO_GLYPH_INDEX), as office programs write it: the
# library looks the font's file up through fontconfig for these.
body = i32s(0, 0, 100, 100) + struct.pack("<Iff", 1, 0, 0) + i32s(20, 60) + struct.pack("<III", 5, off, 0x10)
body += i32s(0, 0, -1, -1) + struct.pack("<I", off + len(text)) + text + struct.pack("<5I", 8, 8, 8, 8, 8)
scan.append(rec(84, body))
with open("emf_scan.emf", "wb") as f:
    f.write(emf(scan, (0, 0, 100, 100), (0, 0, 2646, 2646), 4))
