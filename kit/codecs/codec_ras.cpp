// codec_ras.cpp: Sun raster files (format id 15), our own code.
//
//   RasProbe    the magic number 59 A6 6A 95
//   RasDecode   1, 8, 24 and 32 bits; types old (0), standard (1), byte-encoded RLE (2) and
//               RGB (3); colour maps of type RGB (1); 32-bit pixels read as 24 bits
//   RasEncode   1 bit (two-entry colour map), 4 and 8 bits (as 8 bits with a 256-entry colour
//               map), 24 bits (BGR, type 1); uncompressed
//
// Notes:
//  1. All header words are 32-bit big-endian. Rows are padded to 16 bits.
//  2. 1-bit files without a colour map: 0 is white, 1 is black. 8-bit files without a map
//     are grey.
//  3. RLE: 0x80 0x00 is one 0x80; 0x80 n v is n + 1 bytes v; any other byte is itself.
//     Runs may cross rows. Data that ends early leaves the rest of the picture 0, as long as
//     the first row arrived.
//  4. Type 3 stores R, G, B; the others B, G, R. 32-bit pixels are X, B, G, R (X, R, G, B for
//     type 3); the X byte is ignored.
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

constexpr uint32_t kRasMagic = 0x59A66A95;
constexpr uint32_t kRasStandard = 1, kRasRle = 2, kRasRgb = 3;  // 0 is the old type, read as 1

class RleReader {
public:
    RleReader(RasterStream& s, bool rle) : m_s(s), m_in(s), m_rle(rle) {}

    bool Next(uint8_t* out, size_t count)
    {
        if (!m_rle) return m_s.ReadExact(out, count);
        for (size_t i = 0; i < count; ++i) {
            if (m_run == 0) {
                uint8_t b;
                if (!Byte(b)) return false;
                if (b == 0x80) {
                    uint8_t n;
                    if (!Byte(n)) return false;
                    if (n == 0) {
                        m_value = 0x80;
                        m_run = 1;
                    } else {
                        if (!Byte(m_value)) return false;
                        m_run = size_t(n) + 1;
                    }
                } else {
                    m_value = b;
                    m_run = 1;
                }
            }
            out[i] = m_value;
            --m_run;
        }
        return true;
    }

private:
    bool Byte(uint8_t& b) { return m_in.Byte(b); }

    RasterStream& m_s;
    BufferedByteReader m_in;
    bool m_rle;
    size_t m_run = 0;
    uint8_t m_value = 0;
};

}  // namespace

bool RasProbe(const uint8_t* head, size_t size)
{
    return head && size >= 32 && GetBE32(head) == kRasMagic;
}

bool RasDecode(RasterImage& img, RasterStream& s)
{
    uint8_t raw[32];
    if (!s.ReadExact(raw, sizeof raw)) return img.Fail("RAS: file is truncated");
    if (GetBE32(raw) != kRasMagic) return img.Fail("RAS: not a Sun raster file");
    const uint32_t w = GetBE32(raw + 4), h = GetBE32(raw + 8), depth = GetBE32(raw + 12);
    const uint32_t type = GetBE32(raw + 20), mapType = GetBE32(raw + 24), mapLength = GetBE32(raw + 28);
    if (!CheckDecodeSize(img, "RAS", w, h)) return false;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return CodecFail(img, "RAS: %u bits per pixel are not supported", depth);
    if (type > kRasRgb) return CodecFail(img, "RAS: raster type %u is not supported", type);
    if (mapType > 1 || (mapType == 1 && (mapLength % 3 != 0 || mapLength > 768)))
        return img.Fail("RAS: unsupported colour map");
    if (mapType == 0 && mapLength != 0 && !s.Seek(mapLength, SEEK_CUR)) return img.Fail("RAS: file is truncated");

    std::vector<uint8_t> map(mapType == 1 ? mapLength : 0);
    if (!map.empty() && !s.ReadExact(map.data(), map.size())) return img.Fail("RAS: file is truncated in the colour map");
    const size_t lineBytes = ((uint64_t(w) * depth + 15) / 16) * 2;
    const bool rle = type == kRasRle;
    const int64_t remaining = s.Remaining();
    const uint64_t least = rle ? uint64_t(lineBytes) * h / 256 * 3 : uint64_t(lineBytes) * h;
    if (remaining >= 0 && uint64_t(remaining) < least) return img.Fail("RAS: file is truncated");

    const int bpp = depth <= 8 ? int(depth) : 24;
    if (!CreateForDecode(img, int32_t(w), int32_t(h), bpp, kFormatRas)) return false;
    img.SetFrameCount(1);
    const size_t entries = map.size() / 3;
    if (bpp <= 8 && entries > 0) {
        for (size_t i = 0; i < entries && i < (1u << bpp); ++i)
            img.SetPaletteEntry(uint32_t(i), map[i], map[entries + i], map[2 * entries + i], 0);
    } else if (bpp == 1) {  // note 2
        img.SetPaletteEntry(0, 255, 255, 255, 0);
        img.SetPaletteEntry(1, 0, 0, 0, 0);
    } else if (bpp == 8) {
        SetGreyRamp(img, 256);
    }
    if (SizeOnly(img)) return true;

    std::vector<uint8_t> line(lineBytes);
    RleReader reader(s, rle);
    const bool rgb = type == kRasRgb;
    for (uint32_t r = 0; r < h; ++r) {
        if (!reader.Next(line.data(), line.size())) {
            if (r == 0 || !rle) return img.Fail("RAS: file is truncated");
            break;  // note 3
        }
        uint8_t* dst = img.Row(int32_t(h - 1 - r));
        if (bpp <= 8) {
            const size_t n = (size_t(w) * size_t(bpp) + 7) / 8;
            std::memcpy(dst, line.data(), n);
            if (bpp == 1 && w % 8) dst[n - 1] &= uint8_t(0xFF << (8 - w % 8));
        } else {
            const size_t step = depth / 8, skip = depth == 32 ? 1 : 0;
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = line.data() + x * step + skip;
                dst[3 * x] = rgb ? p[2] : p[0];
                dst[3 * x + 1] = p[1];
                dst[3 * x + 2] = rgb ? p[0] : p[2];
            }
        }
        if (!RowsDone(img, "RAS", r + 1, h)) return false;
    }
    return true;
}

bool RasEncode(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    const int bpp = img.BitsPerPixel();
    const uint32_t depth = bpp == 1 ? 1 : bpp <= 8 ? 8 : 24;
    const uint64_t lineBytes = ((uint64_t(w) * depth + 15) / 16) * 2;
    const uint64_t length = lineBytes * uint64_t(h);
    if (length > 0xFFFFFFFFull) return img.Fail("RAS: image too large for a Sun raster file");
    const uint32_t entries = depth == 1 ? 2 : depth == 8 ? 256 : 0;

    StreamWriter out(s);
    auto be32 = [&](uint32_t v) {
        out.Byte(uint8_t(v >> 24));
        out.Byte(uint8_t(v >> 16));
        out.Byte(uint8_t(v >> 8));
        out.Byte(uint8_t(v));
    };
    be32(kRasMagic);
    be32(uint32_t(w));
    be32(uint32_t(h));
    be32(depth);
    be32(uint32_t(length));
    be32(kRasStandard);
    be32(entries ? 1 : 0);
    be32(entries * 3);
    const RgbQuad* pal = img.PaletteData();
    for (int channel = 0; channel < 3; ++channel)
        for (uint32_t i = 0; i < entries; ++i) {
            const RgbQuad c = i < img.PaletteColorCount() ? pal[i] : RgbQuad{};
            out.Byte(channel == 0 ? c.rgbRed : channel == 1 ? c.rgbGreen : c.rgbBlue);
        }
    std::vector<uint8_t> line(lineBytes);
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y = h - 1 - r;
        std::fill(line.begin(), line.end(), 0);
        if (bpp == 1) std::memcpy(line.data(), img.Row(y), size_t(w + 7) / 8);
        else if (bpp == 24) std::memcpy(line.data(), img.Row(y), size_t(w) * 3);
        else
            for (int32_t x = 0; x < w; ++x) line[size_t(x)] = img.PixelIndexAtFast(x, y);
        out.Bytes(line.data(), line.size());
        if (!RowsDone(img, "RAS", r + 1, h)) return false;
    }
    if (!out.Finish()) return img.Fail("RAS: write error");
    return true;
}

}  // namespace kitcodec
