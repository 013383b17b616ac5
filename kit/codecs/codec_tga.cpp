// codec_tga.cpp: Truevision TGA files (format id 7), our own code.
//
//   TgaProbe    a plausible 18-byte header (the format has no magic: tried late)
//   TgaDecode   types 1, 2, 3 and their RLE forms 9, 10, 11: 8-bit palette (15/16/24/32-bit
//               colour map entries), 8-bit grey, 16-bit grey with 8 alpha bits (8-bit grey and
//               an alpha plane), 15/16/24/32-bit colour; bottom-left and top-left origins,
//               right-to-left rows
//   TgaEncode   8 bits (palette: type 1/9, grey palette: type 3/11), 24 bits (type 2/10), and
//               32 bits for any image with an alpha plane; 1- and 4-bit images as 8 bits
//
// Notes:
//  1. 15/16-bit pixels are A1R5G5B5; each channel is widened as v * 255 / 31, rounded. The top
//     bit is alpha only when the descriptor declares one alpha bit.
//  2. 32-bit pixels carry alpha when the descriptor declares alpha bits; a file whose alpha
//     bytes are all 0 carries none and loads opaque. 16-bit grey pixels are a grey byte and an
//     alpha byte (the descriptor declares 8 alpha bits), under the same rule.
//  3. The TGA option word: 0 (the default) writes RLE (types 9, 10, 11), 1 writes
//     uncompressed data (types 1, 2, 3).
//  4. RLE packets may run across rows, as the format allows. An RLE stream that ends early
//     leaves the rows it did not reach at index 0 / black and the decode succeeds, as long as
//     the first row arrived. Uncompressed data must be complete.
//  5. Palette entries beyond 256 are ignored; an index beyond the colour map keeps its value.
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

constexpr size_t kTgaHeader = 18;

struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t type = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bits = 0;
    uint8_t descriptor = 0;

    bool Rle() const { return type >= 9; }
    int BaseType() const { return Rle() ? type - 8 : type; }
    int AlphaBits() const { return descriptor & 15; }
    bool TopDown() const { return (descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (descriptor & 0x10) != 0; }
};

TgaHeader ParseHeader(const uint8_t* p)
{
    TgaHeader h;
    h.idLength = p[0];
    h.mapType = p[1];
    h.type = p[2];
    h.mapFirst = GetLE16(p + 3);
    h.mapLength = GetLE16(p + 5);
    h.mapEntryBits = p[7];
    h.width = GetLE16(p + 12);
    h.height = GetLE16(p + 14);
    h.bits = p[16];
    h.descriptor = p[17];
    return h;
}

bool ValidEntryBits(uint8_t bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// What the header says must be self-consistent; the probe and the decoder share it.
const char* HeaderProblem(const TgaHeader& h)
{
    if (h.mapType > 1) return "unknown colour map type";
    switch (h.BaseType()) {
    case 1:
        if (h.mapType != 1 || h.bits != 8) return "palette images must have 8-bit indices and a colour map";
        if (!ValidEntryBits(h.mapEntryBits)) return "unsupported colour map entry size";
        break;
    case 2:
        if (h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) return "unsupported pixel depth";
        break;
    case 3:
        if (h.bits != 8 && !(h.bits == 16 && h.AlphaBits() == 8))
            return "grey images must have 8 bits, or 16 bits with 8 alpha bits";
        break;
    default: return "unsupported image type";
    }
    if (h.type != 1 && h.type != 2 && h.type != 3 && h.type != 9 && h.type != 10 && h.type != 11)
        return "unsupported image type";
    if (h.mapType == 1 && h.mapLength > 0 && !ValidEntryBits(h.mapEntryBits))
        return "unsupported colour map entry size";
    if (h.width == 0 || h.height == 0) return "invalid image size";
    return nullptr;
}

uint8_t Widen5(uint32_t v)
{
    return uint8_t((v * 255 + 15) / 31);
}

// One colour (map entry or pixel) of 15/16/24/32 bits: B, G, R, A.
RgbQuad ColourOf(const uint8_t* p, int bits, bool alpha16)
{
    if (bits == 15 || bits == 16) {
        const uint32_t v = GetLE16(p);
        RgbQuad c = MakeRgbQuad(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
        c.rgbReserved = alpha16 ? ((v & 0x8000) ? 255 : 0) : 255;
        return c;
    }
    RgbQuad c{p[0], p[1], p[2], 255};
    if (bits == 32) c.rgbReserved = p[3];
    return c;
}

// Delivers the picture's pixel bytes row by row in file order, raw or RLE; RLE packets
// may run across rows (note 4).
class RowReader {
public:
    RowReader(RasterStream& s, bool rle, size_t pixelBytes) : m_s(s), m_in(s), m_rle(rle), m_bpp(pixelBytes) {}

    bool Next(uint8_t* row, size_t count)
    {
        if (!m_rle) return m_s.ReadExact(row, count * m_bpp);
        size_t done = 0;
        while (done < count) {
            if (m_left == 0) {
                uint8_t head;
                if (!Byte(head)) return false;
                m_left = size_t(head & 0x7F) + 1;
                m_repeat = (head & 0x80) != 0;
                if (m_repeat)
                    for (size_t k = 0; k < m_bpp; ++k)
                        if (!Byte(m_pixel[k])) return false;
            }
            uint8_t* dst = row + done * m_bpp;
            if (m_repeat) {
                std::memcpy(dst, m_pixel, m_bpp);
            } else {
                for (size_t k = 0; k < m_bpp; ++k)
                    if (!Byte(dst[k])) return false;
            }
            --m_left;
            ++done;
        }
        return true;
    }

private:
    bool Byte(uint8_t& b) { return m_in.Byte(b); }

    RasterStream& m_s;
    BufferedByteReader m_in;
    bool m_rle;
    size_t m_bpp;
    size_t m_left = 0;
    bool m_repeat = false;
    uint8_t m_pixel[4] = {};
};

}  // namespace

bool TgaProbe(const uint8_t* head, size_t size)
{
    if (!head || size < kTgaHeader) return false;
    const TgaHeader h = ParseHeader(head);
    if (HeaderProblem(h)) return false;
    if (h.mapType == 0 && (h.mapLength != 0 || h.mapFirst != 0)) return false;
    if ((h.descriptor & 0xC0) != 0) return false;  // interleaving: unused since the 1990s
    return true;
}

bool TgaDecode(RasterImage& img, RasterStream& s)
{
    uint8_t raw[kTgaHeader];
    if (!s.ReadExact(raw, sizeof raw)) return img.Fail("TGA: file is truncated");
    const TgaHeader h = ParseHeader(raw);
    if (const char* problem = HeaderProblem(h)) return CodecFail(img, "TGA: %s", problem);
    if (!CheckDecodeSize(img, "TGA", h.width, h.height)) return false;
    if (!s.Seek(h.idLength, SEEK_CUR)) return img.Fail("TGA: file is truncated");

    // Colour map (also present, and skipped, in colour and grey files).
    std::vector<RgbQuad> map;
    if (h.mapType == 1 && h.mapLength > 0) {
        const size_t entryBytes = (size_t(h.mapEntryBits) + 7) / 8;
        std::vector<uint8_t> bytes(size_t(h.mapLength) * entryBytes);
        if (!s.ReadExact(bytes.data(), bytes.size())) return img.Fail("TGA: file is truncated in the colour map");
        map.resize(h.mapLength);
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = ColourOf(bytes.data() + i * entryBytes, h.mapEntryBits, false);
    }

    const int base = h.BaseType();
    const size_t bpp = (size_t(h.bits) + 7) / 8;
    const uint64_t pixelCount = uint64_t(h.width) * h.height;
    // The least data that can describe the picture: raw rows, or one packet per 128 pixels.
    const uint64_t least = h.Rle() ? (pixelCount + 127) / 128 * (1 + bpp) : pixelCount * bpp;
    const int64_t remaining = s.Remaining();
    if (remaining >= 0 && uint64_t(remaining) < least) return img.Fail("TGA: file is truncated");

    const int depth = base == 2 ? 24 : 8;
    if (!CreateForDecode(img, h.width, h.height, depth, kFormatTga)) return false;
    img.SetFrameCount(1);
    if (base == 1) {
        for (size_t i = 0; i < map.size(); ++i) {
            const size_t index = h.mapFirst + i;
            if (index < 256) img.SetPaletteEntry(uint32_t(index), map[i].rgbRed, map[i].rgbGreen, map[i].rgbBlue, 0);
        }
    } else if (base == 3) {
        SetGreyRamp(img, 256);
    }
    if (SizeOnly(img)) return true;

    const bool alpha16 = (h.bits == 16 || h.bits == 15) && h.AlphaBits() == 1;
    const bool alpha32 = h.bits == 32 && h.AlphaBits() > 0;
    const bool greyAlpha = base == 3 && h.bits == 16;  // note 2
    const bool wantAlpha = (base == 2 && (alpha16 || alpha32)) || greyAlpha;
    if (wantAlpha && !img.AlphaAllocate()) return false;
    bool anyAlpha = false;
    const int32_t w = h.width, height = h.height;
    std::vector<uint8_t> src(size_t(w) * bpp);
    RowReader reader(s, h.Rle(), bpp);
    for (int32_t r = 0; r < height; ++r) {
        if (!reader.Next(src.data(), size_t(w))) {
            if (r == 0 || !h.Rle()) return img.Fail("TGA: file is truncated");
            break;  // note 4
        }
        const int32_t y = h.TopDown() ? height - 1 - r : r;
        uint8_t* dst = img.Row(y);
        uint8_t* alpha = wantAlpha ? img.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = h.RightToLeft() ? w - 1 - i : i;
            const uint8_t* p = src.data() + size_t(i) * bpp;
            if (base != 2) {
                dst[x] = p[0];
                if (alpha) {
                    alpha[x] = p[1];
                    anyAlpha |= p[1] != 0;
                }
                continue;
            }
            const RgbQuad c = ColourOf(p, h.bits, alpha16);
            dst[3 * x] = c.rgbBlue;
            dst[3 * x + 1] = c.rgbGreen;
            dst[3 * x + 2] = c.rgbRed;
            if (alpha) {
                alpha[x] = c.rgbReserved;
                anyAlpha |= c.rgbReserved != 0;
            }
        }
        if (!RowsDone(img, "TGA", r + 1, height)) return false;
    }
    if ((alpha32 || greyAlpha) && !anyAlpha) img.RemoveAlpha();  // note 2
    return true;
}

namespace {

// Packs one row of pixels of pixelBytes bytes each into RLE packets.
void PackRow(StreamWriter& out, const uint8_t* row, size_t count, size_t pixelBytes)
{
    size_t i = 0;
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(row + a * pixelBytes, row + b * pixelBytes, pixelBytes) == 0;
    };
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.Byte(uint8_t(0x80 | (run - 1)));
            out.Bytes(row + i * pixelBytes, pixelBytes);
            i += run;
            continue;
        }
        // Literal packet up to the next run of at least two.
        size_t lit = 1;
        while (i + lit < count && lit < 128 && !(i + lit + 1 < count && same(i + lit, i + lit + 1))) ++lit;
        out.Byte(uint8_t(lit - 1));
        out.Bytes(row + i * pixelBytes, lit * pixelBytes);
        i += lit;
    }
}

}  // namespace

bool TgaEncode(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    if (w > 65535 || h > 65535) return img.Fail("TGA: images wider or higher than 65535 pixels cannot be written");
    const bool alpha = img.HasAlpha();
    const bool rle = (img.FormatOptions(kFormatTga) & 1) == 0;  // note 3
    const int srcBpp = img.BitsPerPixel();
    const bool paletted = srcBpp <= 8 && !alpha;
    const bool grey = paletted && srcBpp == 8 && img.HasGrayPalette();
    const int bits = alpha ? 32 : paletted ? 8 : 24;
    const size_t pixelBytes = size_t(bits) / 8;
    int type = paletted ? (grey ? 3 : 1) : 2;
    if (rle) type += 8;

    StreamWriter out(s);
    out.Byte(0);                              // no image id
    out.Byte(paletted && !grey ? 1 : 0);      // colour map
    out.Byte(uint8_t(type));
    out.LE16(0);
    out.LE16(paletted && !grey ? 256 : 0);
    out.Byte(paletted && !grey ? 24 : 0);
    out.LE16(0);
    out.LE16(0);
    out.LE16(uint32_t(w));
    out.LE16(uint32_t(h));
    out.Byte(uint8_t(bits));
    out.Byte(alpha ? 8 : 0);                  // bottom-left origin
    if (paletted && !grey) {
        const RgbQuad* pal = img.PaletteData();
        const uint32_t entries = img.PaletteColorCount();
        for (uint32_t i = 0; i < 256; ++i) {
            const RgbQuad c = i < entries ? pal[i] : RgbQuad{};
            out.Byte(c.rgbBlue);
            out.Byte(c.rgbGreen);
            out.Byte(c.rgbRed);
        }
    }
    std::vector<uint8_t> row(size_t(w) * pixelBytes);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* a = alpha ? img.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
        if (paletted && srcBpp == 8) {
            std::memcpy(row.data(), img.Row(y), row.size());
        } else if (paletted) {
            for (int32_t x = 0; x < w; ++x) row[size_t(x)] = img.PixelIndexAtFast(x, y);
        } else if (srcBpp == 24 && !alpha) {
            std::memcpy(row.data(), img.Row(y), row.size());
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad c = img.PixelColorAtFast(x, y);
                uint8_t* p = row.data() + size_t(x) * pixelBytes;
                p[0] = c.rgbBlue;
                p[1] = c.rgbGreen;
                p[2] = c.rgbRed;
                if (a) p[3] = a[x];
            }
        }
        if (rle) PackRow(out, row.data(), size_t(w), pixelBytes);
        else out.Bytes(row.data(), row.size());
        if (!RowsDone(img, "TGA", y + 1, h)) return false;
    }
    // TGA 2.0 footer: no extension or developer area.
    out.LE32(0);
    out.LE32(0);
    out.Bytes("TRUEVISION-XFILE.", 18);
    if (!out.Finish()) return img.Fail("TGA: write error");
    return true;
}

}  // namespace kitcodec
