// codec_pcx.cpp: ZSoft PCX files (format id 8), our own code.
//
//   PcxProbe    manufacturer byte 0x0A, a known version, encoding and plane depth
//   PcxDecode   1 bit (1 plane), 2 bits (1 plane), 1 bit x 2..4 planes (to 4 bits), 4 bits
//               (1 plane), 8 bits (1 plane, the trailing 256-colour palette), 8 bits x 3
//               planes (24 bits) and 8 bits x 4 planes (24 bits plus an alpha plane); RLE or raw
//   PcxEncode   1 bit, 4 bits (four 1-bit planes), 8 bits (trailing palette), 24 bits (three
//               planes); always RLE, version 5
//
// Notes:
//  1. 1-bit files: the header's first two palette entries when they differ, else black and
//     white (most writers leave those entries zero).
//  2. 8-bit files without the trailing palette (no 0x0C marker 769 bytes before the end)
//     are grey.
//  3. RLE runs may cross from one plane line to the next, as old writers do; the decoder reads
//     the data as one byte stream. Data that ends early leaves the rows it did not reach at
//     index 0 / black, as long as the first row arrived.
//  4. Each plane line is bytesPerLine bytes (even, per the format); pixels beyond the width
//     are ignored on read and written as 0.
//  5. The alpha plane of an image is not written (PCX has no alpha in 1-3 planes).
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

constexpr size_t kPcxHeader = 128;

struct PcxHeader {
    uint8_t version = 0;
    uint8_t encoding = 0;
    uint8_t bitsPerPlane = 0;
    int64_t width = 0, height = 0;
    uint16_t hDpi = 0, vDpi = 0;
    uint8_t palette16[48] = {};
    uint8_t planes = 0;
    uint16_t bytesPerLine = 0;
};

PcxHeader ParseHeader(const uint8_t* p)
{
    PcxHeader h;
    h.version = p[1];
    h.encoding = p[2];
    h.bitsPerPlane = p[3];
    const int64_t xmin = GetLE16(p + 4), ymin = GetLE16(p + 6);
    const int64_t xmax = GetLE16(p + 8), ymax = GetLE16(p + 10);
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    h.hDpi = GetLE16(p + 12);
    h.vDpi = GetLE16(p + 14);
    std::memcpy(h.palette16, p + 16, 48);
    h.planes = p[65];
    h.bytesPerLine = GetLE16(p + 66);
    return h;
}

// Depth of the image a layout gives, or 0 when unsupported.
int DepthOf(const PcxHeader& h)
{
    if (h.bitsPerPlane == 1 && h.planes == 1) return 1;
    if (h.bitsPerPlane == 1 && h.planes >= 2 && h.planes <= 4) return 4;
    if (h.bitsPerPlane == 2 && h.planes == 1) return 4;
    if (h.bitsPerPlane == 4 && h.planes == 1) return 4;
    if (h.bitsPerPlane == 8 && h.planes == 1) return 8;
    if (h.bitsPerPlane == 8 && (h.planes == 3 || h.planes == 4)) return 24;
    return 0;
}

bool KnownVersion(uint8_t v)
{
    return v == 0 || v == 2 || v == 3 || v == 4 || v == 5;
}

// The scan lines as one byte stream, RLE or raw.
class LineReader {
public:
    LineReader(RasterStream& s, bool rle) : m_in(s), m_rle(rle) {}

    bool Next(uint8_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (m_run == 0) {
                uint8_t b;
                if (!Byte(b)) return false;
                if (m_rle && (b & 0xC0) == 0xC0) {
                    m_run = b & 0x3F;
                    if (!Byte(m_value)) return false;
                    if (m_run == 0) {  // an empty run: nothing to emit
                        --i;
                        continue;
                    }
                } else {
                    m_run = 1;
                    m_value = b;
                }
            }
            out[i] = m_value;
            --m_run;
        }
        return true;
    }

private:
    bool Byte(uint8_t& b) { return m_in.Byte(b); }

    BufferedByteReader m_in;
    bool m_rle;
    size_t m_run = 0;
    uint8_t m_value = 0;
};

}  // namespace

bool PcxProbe(const uint8_t* head, size_t size)
{
    if (!head || size < kPcxHeader || head[0] != 0x0A) return false;
    const PcxHeader h = ParseHeader(head);
    return KnownVersion(h.version) && h.encoding <= 1 && DepthOf(h) != 0 && h.width >= 1 && h.height >= 1;
}

bool PcxDecode(RasterImage& img, RasterStream& s)
{
    const int64_t start = std::max<int64_t>(s.Tell(), 0);
    uint8_t raw[kPcxHeader];
    if (!s.ReadExact(raw, sizeof raw)) return img.Fail("PCX: file is truncated");
    if (raw[0] != 0x0A) return img.Fail("PCX: not a PCX file");
    const PcxHeader h = ParseHeader(raw);
    if (h.encoding > 1) return CodecFail(img, "PCX: unknown encoding %u", h.encoding);
    const int depth = DepthOf(h);
    if (!depth) return CodecFail(img, "PCX: %u planes of %u bits are not supported", h.planes, h.bitsPerPlane);
    if (!CheckDecodeSize(img, "PCX", h.width, h.height)) return false;
    const uint64_t needLine = (uint64_t(h.width) * h.bitsPerPlane + 7) / 8;
    if (h.bytesPerLine < needLine) return img.Fail("PCX: the line length is shorter than the width");
    const size_t lineBytes = size_t(h.bytesPerLine) * h.planes;
    const int64_t size = s.Size();
    const uint64_t least = h.encoding ? (uint64_t(lineBytes) * h.height + 62) / 63 * 2 : uint64_t(lineBytes) * h.height;
    if (size >= 0 && uint64_t(size - s.Tell()) < least) return img.Fail("PCX: file is truncated");

    if (!CreateForDecode(img, int32_t(h.width), int32_t(h.height), depth, kFormatPcx)) return false;
    img.SetFrameCount(1);
    if (h.hDpi > 0 && h.hDpi < 10000) img.SetResolutionX(h.hDpi);
    if (h.vDpi > 0 && h.vDpi < 10000) img.SetResolutionY(h.vDpi);

    // Palette.
    const uint8_t* p16 = h.palette16;
    if (depth == 1) {
        if (std::memcmp(p16, p16 + 3, 3) != 0) {  // note 1
            img.SetPaletteEntry(0, p16[0], p16[1], p16[2], 0);
            img.SetPaletteEntry(1, p16[3], p16[4], p16[5], 0);
        } else {
            img.SetPaletteEntry(0, 0, 0, 0, 0);
            img.SetPaletteEntry(1, 255, 255, 255, 0);
        }
    } else if (depth == 4) {
        for (uint32_t i = 0; i < 16; ++i) img.SetPaletteEntry(i, p16[3 * i], p16[3 * i + 1], p16[3 * i + 2], 0);
    } else if (depth == 8) {
        bool found = false;
        if (size >= start + int64_t(kPcxHeader) + 769) {
            uint8_t tail[769];
            const int64_t here = s.Tell();
            if (s.Seek(size - 769, SEEK_SET) && s.ReadExact(tail, sizeof tail) && tail[0] == 0x0C) {
                for (uint32_t i = 0; i < 256; ++i)
                    img.SetPaletteEntry(i, tail[1 + 3 * i], tail[2 + 3 * i], tail[3 + 3 * i], 0);
                found = true;
            }
            if (!s.Seek(here, SEEK_SET)) return img.Fail("PCX: cannot seek in the file");
        }
        if (!found) SetGreyRamp(img, 256);  // note 2
    }
    if (SizeOnly(img)) return true;

    const bool alpha = depth == 24 && h.planes == 4;
    if (alpha && !img.AlphaAllocate()) return false;
    std::vector<uint8_t> line(lineBytes);
    LineReader reader(s, h.encoding == 1);
    const int32_t w = int32_t(h.width), height = int32_t(h.height);
    const size_t bpl = h.bytesPerLine;
    for (int32_t r = 0; r < height; ++r) {
        if (!reader.Next(line.data(), line.size())) {
            if (r == 0 || h.encoding == 0) return img.Fail("PCX: file is truncated");
            break;  // note 3
        }
        const int32_t y = height - 1 - r;
        uint8_t* dst = img.Row(y);
        if (depth == 1 || (depth == 8 && h.planes == 1)) {
            std::memcpy(dst, line.data(), std::min<size_t>(img.Stride(), bpl));
            if (depth == 1 && w % 8) dst[w / 8] &= uint8_t(0xFF << (8 - w % 8));
            if (depth == 1) std::memset(dst + (w + 7) / 8, 0, img.Stride() - size_t(w + 7) / 8);
            if (depth == 8) std::memset(dst + w, 0, img.Stride() - size_t(w));
        } else if (depth == 4) {
            for (int32_t x = 0; x < w; ++x) {
                uint8_t index = 0;
                if (h.bitsPerPlane == 1) {
                    for (int pl = 0; pl < h.planes; ++pl)
                        index |= uint8_t(((line[size_t(pl) * bpl + size_t(x) / 8] >> (7 - x % 8)) & 1) << pl);
                } else if (h.bitsPerPlane == 2) {
                    index = (line[size_t(x) / 4] >> (6 - 2 * (x % 4))) & 3;
                } else {
                    index = (line[size_t(x) / 2] >> ((x & 1) ? 0 : 4)) & 15;
                }
                img.SetPixelIndexFast(x, y, index);
            }
        } else {
            const uint8_t* rp = line.data();
            const uint8_t* gp = rp + bpl;
            const uint8_t* bp = gp + bpl;
            for (int32_t x = 0; x < w; ++x) {
                dst[3 * x] = bp[x];
                dst[3 * x + 1] = gp[x];
                dst[3 * x + 2] = rp[x];
            }
            if (alpha) std::memcpy(img.AlphaPlane() + size_t(y) * size_t(w), bp + bpl, size_t(w));
        }
        if (!RowsDone(img, "PCX", r + 1, height)) return false;
    }
    return true;
}

namespace {

// One plane line as RLE: runs of up to 63; a single byte below 0xC0 goes as itself.
void PackLine(StreamWriter& out, const uint8_t* line, size_t count)
{
    size_t i = 0;
    while (i < count) {
        const uint8_t v = line[i];
        size_t run = 1;
        while (i + run < count && run < 63 && line[i + run] == v) ++run;
        if (run > 1 || (v & 0xC0) == 0xC0) out.Byte(uint8_t(0xC0 | run));
        out.Byte(v);
        i += run;
    }
}

}  // namespace

bool PcxEncode(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    if (w > 65535 || h > 65535) return img.Fail("PCX: images wider or higher than 65535 pixels cannot be written");
    const int depth = img.BitsPerPixel();
    const int bitsPerPlane = depth == 1 || depth == 4 ? 1 : 8;
    const int planes = depth == 4 ? 4 : depth == 24 ? 3 : 1;
    const size_t bpl = ((size_t(w) * size_t(bitsPerPlane) + 15) / 16) * 2;  // note 4

    uint8_t head[kPcxHeader] = {};
    head[0] = 0x0A;
    head[1] = 5;
    head[2] = 1;
    head[3] = uint8_t(bitsPerPlane);
    PutLE16(head + 8, uint32_t(w - 1));
    PutLE16(head + 10, uint32_t(h - 1));
    PutLE16(head + 12, uint32_t(std::clamp(img.ResolutionX(), 1, 65535)));
    PutLE16(head + 14, uint32_t(std::clamp(img.ResolutionY(), 1, 65535)));
    const RgbQuad* pal = img.PaletteData();
    if (depth <= 4) {
        for (uint32_t i = 0; i < img.PaletteColorCount() && i < 16; ++i) {
            head[16 + 3 * i] = pal[i].rgbRed;
            head[17 + 3 * i] = pal[i].rgbGreen;
            head[18 + 3 * i] = pal[i].rgbBlue;
        }
    }
    head[65] = uint8_t(planes);
    PutLE16(head + 66, uint32_t(bpl));
    PutLE16(head + 68, depth == 8 && img.HasGrayPalette() ? 2 : 1);

    StreamWriter out(s);
    out.Bytes(head, sizeof head);
    std::vector<uint8_t> line(bpl * size_t(planes));
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y = h - 1 - r;
        const uint8_t* src = img.Row(y);
        std::fill(line.begin(), line.end(), 0);
        if (depth == 1) {
            std::memcpy(line.data(), src, size_t(w + 7) / 8);
        } else if (depth == 8) {
            std::memcpy(line.data(), src, size_t(w));
        } else if (depth == 4) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t index = img.PixelIndexAtFast(x, y);
                for (int pl = 0; pl < 4; ++pl)
                    if ((index >> pl) & 1) line[size_t(pl) * bpl + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                line[size_t(x)] = src[3 * x + 2];
                line[bpl + size_t(x)] = src[3 * x + 1];
                line[2 * bpl + size_t(x)] = src[3 * x];
            }
        }
        for (int pl = 0; pl < planes; ++pl) PackLine(out, line.data() + size_t(pl) * bpl, bpl);
        if (!RowsDone(img, "PCX", r + 1, h)) return false;
    }
    if (depth == 8) {
        out.Byte(0x0C);
        for (uint32_t i = 0; i < 256; ++i) {
            const RgbQuad c = i < img.PaletteColorCount() ? pal[i] : RgbQuad{};
            out.Byte(c.rgbRed);
            out.Byte(c.rgbGreen);
            out.Byte(c.rgbBlue);
        }
    }
    if (!out.Finish()) return img.Fail("PCX: write error");
    return true;
}

}  // namespace kitcodec
