#!/usr/bin/env python3
# Writes wmf_shapes.wmf: a placeable metafile of 96 x 64 units with random rectangles,
# ellipses, rounded rectangles, polygons and polylines in random pens and brushes, and one
# line of text. It seeds the WMF fuzz target with records that draw.
import os
import random
import struct


def metafile(w, h, records, inch=96):
    body = b''
    largest = 3
    for function, params in records:
        size = 3 + len(params)
        largest = max(largest, size)
        body += struct.pack('<IH', size, function) + b''.join(struct.pack('<H', p & 0xFFFF) for p in params)
    body += struct.pack('<IH', 3, 0)
    header = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 8, largest, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, w, h, inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack('<H', placeable[i:i + 2])[0]
    return placeable + struct.pack('<H', checksum) + header + body


def main():
    rnd = random.Random(7)
    w, h = 96, 64
    records = [(0x020B, [0, 0]), (0x020C, [h, w])]
    for k in range(30):
        records.append((0x02FC, [0, rnd.randrange(65536), rnd.randrange(256), 0]))  # brush
        records.append((0x02FA, [rnd.choice([0, 1, 2, 5]), rnd.randrange(5), 0,
                                 rnd.randrange(65536), rnd.randrange(256)]))  # pen
        # select both, then delete them: their table slots 0 and 1 are free again
        records += [(0x012D, [0]), (0x012D, [1]), (0x01F0, [0]), (0x01F0, [1])]
        x0, y0, x1, y1 = rnd.randrange(w), rnd.randrange(h), rnd.randrange(w), rnd.randrange(h)
        shape = rnd.choice([0x041B, 0x0418, 0x061C])  # rectangle, ellipse, rounded rectangle
        records.append((shape, ([10, 10] if shape == 0x061C else []) + [y1, x1, y0, x0]))
        if k % 5 == 0:
            points = [rnd.randrange(w) if i % 2 == 0 else rnd.randrange(h) for i in range(10)]
            records += [(0x0324, [5] + points), (0x0325, [5] + points)]  # polygon, polyline
    records.append((0x0209, [0x00FF00, 0]))  # text colour
    text = b'Hello WMF!'
    records.append((0x0521, [len(text)] + list(struct.unpack('<5H', text)) + [h // 2, w // 4]))
    folder = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, 'wmf_shapes.wmf'), 'wb') as out:
        out.write(metafile(w, h, records))


if __name__ == '__main__':
    main()
