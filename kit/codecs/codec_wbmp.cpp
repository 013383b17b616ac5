// codec_wbmp.cpp: Wireless bitmaps (WBMP type 0, format id 9), our own code.
//
//   WbmpProbe    type 0, fixed header 0, width and height as multi-byte integers
//   WbmpDecode   1 bit: 0 black, 1 white; the top row first, rows padded to a byte
//   WbmpEncode   any depth: the grey level of each pixel, white from 128 up
//
// Notes:
//  1. Multi-byte integers: 7 bits per byte, the most significant group first, bit 7 set on
//     every byte but the last. More than 4 bytes (28 bits) is refused.
//  2. The decoded image has the palette {black, white}; the file's bits are copied as they are.
//  3. Writing: bit = 1 (white) when the pixel's grey level (R * 306 + G * 601 + B * 117) >> 10
//     is at least 128. A 1-bit black-and-white image keeps every pixel; deeper images are
//     thresholded. The alpha plane is not written.
#include "kit/codecs/codec_common.h"

#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

// Note 1. Returns the number of bytes used, 0 when the integer is malformed or incomplete.
size_t ParseMbInt(const uint8_t* p, size_t size, uint32_t& value)
{
    value = 0;
    for (size_t i = 0; i < size && i < 4; ++i) {
        value = (value << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) return i + 1;
    }
    return 0;
}

bool ReadMbInt(RasterStream& s, uint32_t& value)
{
    uint8_t bytes[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!s.ReadExact(bytes + i, 1)) return false;
        if (!(bytes[i] & 0x80)) return ParseMbInt(bytes, i + 1, value) == i + 1;
    }
    return false;
}

void PutMbInt(StreamWriter& out, uint32_t v)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.Byte(uint8_t(groups[--n] | 0x80));
    out.Byte(groups[0]);
}

}  // namespace

bool WbmpProbe(const uint8_t* head, size_t size)
{
    if (!head || size < 4 || head[0] != 0 || head[1] != 0) return false;
    uint32_t w = 0, h = 0;
    const size_t a = ParseMbInt(head + 2, size - 2, w);
    if (!a) return false;
    const size_t b = ParseMbInt(head + 2 + a, size - 2 - a, h);
    return b && w >= 1 && h >= 1;
}

bool WbmpDecode(RasterImage& img, RasterStream& s)
{
    uint8_t fixed[2];
    if (!s.ReadExact(fixed, 2)) return img.Fail("WBMP: file is truncated");
    if (fixed[0] != 0) return CodecFail(img, "WBMP: type %u is not supported", fixed[0]);
    if (fixed[1] != 0) return img.Fail("WBMP: extension headers are not supported");
    uint32_t w = 0, h = 0;
    if (!ReadMbInt(s, w) || !ReadMbInt(s, h)) return img.Fail("WBMP: invalid header");
    if (!CheckDecodeSize(img, "WBMP", w, h)) return false;
    const size_t rowBytes = (size_t(w) + 7) / 8;
    const int64_t remaining = s.Remaining();
    if (remaining >= 0 && uint64_t(remaining) < uint64_t(rowBytes) * h) return img.Fail("WBMP: file is truncated");

    if (!CreateForDecode(img, int32_t(w), int32_t(h), 1, kFormatWbmp)) return false;
    img.SetPaletteEntry(0, 0, 0, 0, 0);
    img.SetPaletteEntry(1, 255, 255, 255, 0);
    img.SetFrameCount(1);
    if (SizeOnly(img)) return true;
    const uint8_t lastMask = (w % 8) ? uint8_t(0xFF << (8 - w % 8)) : 0xFF;
    for (uint32_t r = 0; r < h; ++r) {
        uint8_t* dst = img.Row(int32_t(h - 1 - r));
        if (!s.ReadExact(dst, rowBytes)) return img.Fail("WBMP: file is truncated");
        dst[rowBytes - 1] &= lastMask;
        if (!RowsDone(img, "WBMP", r + 1, h)) return false;
    }
    return true;
}

bool WbmpEncode(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    StreamWriter out(s);
    out.Byte(0);
    out.Byte(0);
    PutMbInt(out, uint32_t(w));
    PutMbInt(out, uint32_t(h));
    const size_t rowBytes = (size_t(w) + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    // Note 3: the grey level of each palette entry decides once per entry.
    const bool paletted = img.BitsPerPixel() <= 8;
    uint8_t whiteEntry[256] = {};
    if (paletted)
        for (uint32_t i = 0; i < img.PaletteColorCount() && i < 256; ++i) {
            const RgbQuad c = img.PaletteData()[i];
            whiteEntry[i] = ((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10) >= 128;
        }
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y = h - 1 - r;
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = img.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            bool white;
            if (paletted) {
                white = whiteEntry[img.PixelIndexAtFast(x, y)];
            } else {
                const uint8_t* p = src + 3 * size_t(x);
                white = ((p[2] * 306 + p[1] * 601 + p[0] * 117) >> 10) >= 128;
            }
            if (white) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        }
        out.Bytes(row.data(), row.size());
        if (!RowsDone(img, "WBMP", r + 1, h)) return false;
    }
    if (!out.Finish()) return img.Fail("WBMP: write error");
    return true;
}

}  // namespace kitcodec
