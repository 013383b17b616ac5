// codec_pgx.cpp: PGX files (format id 13), the one-component test format of JPEG-2000, our
// own code.
//
//   PgxProbe    "PG" followed by white space and "ML" or "LM"
//   PgxDecode   one grey component of 1..16 bits, signed or unsigned, either byte order, to
//               8-bit grey
//   PgxEncode   "PG ML + 8 w h": the grey level of each pixel, 8 bits unsigned
//
// Notes:
//  1. The header is "PG", the byte order ("ML" big-endian, "LM" little-endian), an optional
//     sign ('+' unsigned, '-' signed, also glued to the depth), the depth, the width, the
//     height, then exactly one white-space character before the samples.
//  2. A sample takes 1 byte up to 8 bits, else 2 bytes. Signed samples are offset by
//     2^(depth - 1); values outside 0..2^depth - 1 are clamped. The result is
//     (v * 255 + m / 2) / m with m = 2^depth - 1 (exact at 8 bits).
//  3. Writing: 8-bit grey-palette images keep their indices' grey; everything else is
//     written as its grey level (R * 306 + G * 601 + B * 117) >> 10.
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

struct PgxHeader {
    bool bigEndian = true;
    bool isSigned = false;
    uint32_t depth = 0;
    uint32_t width = 0, height = 0;
    size_t length = 0;  // header bytes
};

// Parses the header from the first bytes of the file; false when it is not a PGX header.
bool ParseHeader(const uint8_t* p, size_t size, PgxHeader& h)
{
    size_t i = 0;
    auto skipSpace = [&] {
        const size_t before = i;
        while (i < size && (p[i] == ' ' || p[i] == '\t')) ++i;
        return i > before;
    };
    auto number = [&](uint32_t& v) {
        uint64_t n = 0;
        const size_t before = i;
        while (i < size && p[i] >= '0' && p[i] <= '9' && n <= 0x7FFFFFFF) n = n * 10 + uint64_t(p[i++] - '0');
        v = uint32_t(n);
        return i > before && n <= 0x7FFFFFFF;
    };
    if (size < 2 || p[0] != 'P' || p[1] != 'G') return false;
    i = 2;
    if (!skipSpace() || i + 2 > size) return false;
    if (p[i] == 'M' && p[i + 1] == 'L') h.bigEndian = true;
    else if (p[i] == 'L' && p[i + 1] == 'M') h.bigEndian = false;
    else return false;
    i += 2;
    skipSpace();
    if (i < size && (p[i] == '+' || p[i] == '-')) {
        h.isSigned = p[i] == '-';
        ++i;
        skipSpace();
    }
    if (!number(h.depth) || !skipSpace() || !number(h.width) || !skipSpace() || !number(h.height)) return false;
    skipSpace();
    if (i >= size || !std::isspace(p[i])) return false;
    h.length = i + 1;
    return true;
}

}  // namespace

bool PgxProbe(const uint8_t* head, size_t size)
{
    if (!head || size < 6 || head[0] != 'P' || head[1] != 'G') return false;
    size_t i = 2;
    while (i < size && (head[i] == ' ' || head[i] == '\t')) ++i;
    return i > 2 && i + 1 < size && ((head[i] == 'M' && head[i + 1] == 'L') || (head[i] == 'L' && head[i + 1] == 'M'));
}

bool PgxDecode(RasterImage& img, RasterStream& s)
{
    uint8_t head[128];
    const int64_t start = s.Tell();
    const size_t got = s.Read(head, sizeof head);
    PgxHeader h;
    if (!ParseHeader(head, got, h)) return img.Fail("PGX: invalid header");
    if (h.depth < 1 || h.depth > 16) return CodecFail(img, "PGX: %u bits per sample are not supported", h.depth);
    if (!CheckDecodeSize(img, "PGX", h.width, h.height)) return false;
    if (!s.Seek(start + int64_t(h.length), SEEK_SET)) return img.Fail("PGX: file is truncated");
    const size_t sampleBytes = h.depth > 8 ? 2 : 1;
    const size_t rowBytes = size_t(h.width) * sampleBytes;
    const int64_t remaining = s.Remaining();
    if (remaining >= 0 && uint64_t(remaining) < uint64_t(rowBytes) * h.height) return img.Fail("PGX: file is truncated");

    if (!CreateForDecode(img, int32_t(h.width), int32_t(h.height), 8, kFormatPgx)) return false;
    SetGreyRamp(img, 256);
    img.SetFrameCount(1);
    if (SizeOnly(img)) return true;

    const int64_t maxval = (int64_t(1) << h.depth) - 1;
    const int64_t offset = h.isSigned ? int64_t(1) << (h.depth - 1) : 0;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t r = 0; r < h.height; ++r) {
        if (!s.ReadExact(row.data(), row.size())) return img.Fail("PGX: file is truncated");
        uint8_t* dst = img.Row(int32_t(h.height - 1 - r));
        for (uint32_t x = 0; x < h.width; ++x) {
            int64_t v;
            if (sampleBytes == 1) {
                v = h.isSigned ? int64_t(int8_t(row[x])) : int64_t(row[x]);
            } else {
                const uint16_t u = h.bigEndian ? GetBE16(&row[2 * x]) : GetLE16(&row[2 * x]);
                v = h.isSigned ? int64_t(int16_t(u)) : int64_t(u);
            }
            v = std::clamp<int64_t>(v + offset, 0, maxval);  // note 2
            dst[x] = uint8_t((v * 255 + maxval / 2) / maxval);
        }
        if (!RowsDone(img, "PGX", r + 1, h.height)) return false;
    }
    return true;
}

bool PgxEncode(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    char header[64];
    const int n = std::snprintf(header, sizeof header, "PG ML + 8 %d %d\n", w, h);
    StreamWriter out(s);
    out.Bytes(header, size_t(n));
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y = h - 1 - r;
        for (int32_t x = 0; x < w; ++x) row[size_t(x)] = img.PixelGrayAt(x, y);  // note 3
        out.Bytes(row.data(), row.size());
        if (!RowsDone(img, "PGX", r + 1, h)) return false;
    }
    if (!out.Finish()) return img.Fail("PGX: write error");
    return true;
}

}  // namespace kitcodec
