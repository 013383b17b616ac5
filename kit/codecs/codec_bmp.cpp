// codec_bmp.cpp: Windows and OS/2 bitmap files, our own code.
//
//   BmpProbe    "BM" and a known header size
//   BmpDecode   1, 4, 8 bits (uncompressed, RLE4, RLE8), 16 and 32 bits (plain or bit fields,
//               read as 24 bits plus an alpha plane), 24 bits; bottom-up and top-down rows
//   BmpEncode   1, 4, 8, 24 bits as BITMAPINFOHEADER files; images with an alpha plane as
//               32-bit BITMAPV4HEADER files with an alpha mask
//
// Notes:
//  1. 16- and 32-bit files: each channel is taken from its mask and widened to 8 bits
//     (v * 255 / max, rounded). An alpha channel (the fourth byte of a plain 32-bit file, or an
//     alpha mask) becomes the alpha plane, unless every pixel's alpha is 0: such files
//     (X8R8G8B8) carry no alpha and load opaque.
//  2. Palette entries beyond the file's count are black; indices beyond it keep their value.
//  3. RLE runs that leave the picture are clipped; pixels no run reaches are index 0. Such
//     pixels cost the file nothing (end of line, delta, end of bitmap, or data that ends), so an
//     RLE picture keeps its size only within the truncation bound (TruncatedSizeAllowed: runs
//     alone give at most 128 pixels per 2 bytes); beyond it the decode fails with "BMP: file is
//     truncated" before anything is allocated.
//  4. Uncompressed data must be complete (the last row's padding may be missing); a shorter
//     file fails before any allocation.
#include "kit/codecs/codec_common.h"
#include "kit/huge_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace kitcodec {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

bool KnownHeaderSize(uint32_t size)
{
    return size == 12 || (size >= 16 && size <= 124);
}

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0;       // absolute value
    bool topDown = false;
    uint32_t bpp = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int32_t xPpm = 0, yPpm = 0;
    uint32_t masks[4] = {};   // red, green, blue, alpha
    bool core = false;        // OS/2 12-byte header: 3-byte palette entries
    uint32_t headerSize = 0;
};

// One channel of a bit-field pixel.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    uint8_t Get(uint32_t px) const
    {
        if (!mask) return 0;
        const uint32_t v = (px & mask) >> shift;
        return uint8_t((uint64_t(v) * 255 + max / 2) / max);
    }
};

bool ReadHeader(RasterImage& img, RasterStream& s, BmpHeader& h, uint32_t& offBits)
{
    uint8_t file[14];
    if (!s.ReadExact(file, sizeof file) || file[0] != 'B' || file[1] != 'M')
        return img.Fail("BMP: not a bitmap file");
    offBits = GetLE32(file + 10);
    uint8_t info[124] = {};
    if (!s.ReadExact(info, 4)) return img.Fail("BMP: file is truncated");
    h.headerSize = GetLE32(info);
    if (!KnownHeaderSize(h.headerSize))
        return CodecFail(img, "BMP: unknown header size %u", h.headerSize);
    if (!s.ReadExact(info + 4, h.headerSize - 4)) return img.Fail("BMP: file is truncated");
    if (h.headerSize == 12) {
        h.core = true;
        h.width = GetLE16(info + 4);
        h.height = GetLE16(info + 6);
        h.bpp = GetLE16(info + 10);
    } else {
        const int32_t w = int32_t(GetLE32(info + 4));
        const int32_t hh = int32_t(GetLE32(info + 8));
        h.width = w;
        h.topDown = hh < 0;
        h.height = hh < 0 ? -int64_t(hh) : int64_t(hh);
        h.bpp = GetLE16(info + 14);
        if (h.headerSize >= 20) h.compression = GetLE32(info + 16);
        if (h.headerSize >= 32) {
            h.xPpm = int32_t(GetLE32(info + 24));
            h.yPpm = int32_t(GetLE32(info + 28));
        }
        if (h.headerSize >= 36) h.colorsUsed = GetLE32(info + 32);
        if (h.headerSize >= 52)
            for (int i = 0; i < 3; ++i) h.masks[i] = GetLE32(info + 40 + 4 * i);
        if (h.headerSize >= 56) h.masks[3] = GetLE32(info + 52);
        // Bit fields after a plain 40-byte header.
        if (h.headerSize == 40 && (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields)) {
            uint8_t m[16];
            const size_t n = h.compression == kBiAlphaBitfields ? 16 : 12;
            if (!s.ReadExact(m, n)) return img.Fail("BMP: file is truncated");
            for (size_t i = 0; i < n / 4; ++i) h.masks[i] = GetLE32(m + 4 * i);
        }
    }
    if (!CheckDecodeSize(img, "BMP", h.width, h.height)) return false;
    switch (h.bpp) {
    case 1: case 4: case 8: case 24:
        if (h.compression == kBiRgb) break;
        if (h.compression == kBiRle8 && h.bpp == 8) break;
        if (h.compression == kBiRle4 && h.bpp == 4) break;
        return CodecFail(img, "BMP: compression %u is not supported at %u bits", h.compression, h.bpp);
    case 16: case 32:
        if (h.compression == kBiRgb || h.compression == kBiBitfields ||
            h.compression == kBiAlphaBitfields)
            break;
        return CodecFail(img, "BMP: compression %u is not supported at %u bits", h.compression, h.bpp);
    default:
        return CodecFail(img, "BMP: %u bits per pixel are not supported", h.bpp);
    }
    if (h.bpp == 16 && h.compression == kBiRgb) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
        h.masks[3] = 0;
    }
    if (h.bpp == 32 && h.compression == kBiRgb) {
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
        h.masks[3] = 0xFF000000;
    }
    if ((h.bpp == 16 || h.bpp == 32) && !(h.masks[0] | h.masks[1] | h.masks[2]))
        return img.Fail("BMP: bit-field masks are missing");
    return true;
}

bool ReadPalette(RasterImage& img, RasterStream& s, const BmpHeader& h)
{
    const uint32_t entries = 1u << h.bpp;
    uint32_t count = h.colorsUsed ? h.colorsUsed : entries;
    if (h.core) count = entries;
    const size_t entrySize = h.core ? 3 : 4;
    const uint32_t used = std::min(count, entries);
    std::vector<uint8_t> raw(size_t(used) * entrySize);
    if (!s.ReadExact(raw.data(), raw.size())) return img.Fail("BMP: file is truncated in the palette");
    for (uint32_t i = 0; i < used; ++i) {
        const uint8_t* p = raw.data() + i * entrySize;
        img.SetPaletteEntry(i, p[2], p[1], p[0], 0);
    }
    return true;
}

// RLE4 / RLE8 into the index rows. Note 3.
bool DecodeRle(RasterImage& img, const BmpHeader& h, const std::vector<uint8_t>& data)
{
    const int64_t w = h.width, height = h.height;
    const bool four = h.compression == kBiRle4;
    int64_t x = 0, y = 0;  // y counted from the file's first row
    auto put = [&](uint8_t index) {
        if (x < w && y < height) {
            const int32_t row = int32_t(h.topDown ? height - 1 - y : y);
            if (four) img.SetPixelIndexFast(int32_t(x), row, index & 15);
            else img.Row(row)[x] = index;
        }
        ++x;
    };
    size_t i = 0;
    const size_t n = data.size();
    while (i + 1 < n && y < height) {
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < w; ++k)
                put(four ? ((k & 1) ? (value & 15) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
            if (!RowsDone(img, "BMP", y, height)) return false;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta
            if (i + 1 >= n) break;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {  // absolute run of value pixels
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            if (i + bytes > n) break;
            for (int k = 0; k < value; ++k) {
                const uint8_t b = data[i + (four ? size_t(k) / 2 : size_t(k))];
                put(four ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
            }
            i += (bytes + 1) & ~size_t(1);
        }
    }
    return true;  // data ended without an end-of-bitmap code: keep what was drawn
}

void DecodeBitfieldRow(const uint8_t* src, const BmpHeader& h, const Channel* ch, uint8_t* dst,
                       uint8_t* alpha, bool& anyAlpha)
{
    const int64_t w = h.width;
    if (h.bpp == 32 && ch[0].mask == 0x00FF0000 && ch[1].mask == 0xFF00 && ch[2].mask == 0xFF) {
        for (int64_t x = 0; x < w; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
            if (alpha) {
                const uint8_t a = ch[3].mask == 0xFF000000 ? src[4 * x + 3] : ch[3].Get(GetLE32(src + 4 * x));
                alpha[x] = a;
                anyAlpha |= a != 0;
            }
        }
        return;
    }
    for (int64_t x = 0; x < w; ++x) {
        const uint32_t px = h.bpp == 32 ? GetLE32(src + 4 * x) : GetLE16(src + 2 * x);
        dst[3 * x] = ch[2].Get(px);
        dst[3 * x + 1] = ch[1].Get(px);
        dst[3 * x + 2] = ch[0].Get(px);
        if (alpha) {
            alpha[x] = ch[3].Get(px);
            anyAlpha |= alpha[x] != 0;
        }
    }
}

}  // namespace

bool BmpProbe(const uint8_t* head, size_t size)
{
    if (size < 18 || head[0] != 'B' || head[1] != 'M') return false;
    return KnownHeaderSize(GetLE32(head + 14));
}

bool BmpDecode(RasterImage& img, RasterStream& s)
{
    const int64_t start = std::max<int64_t>(s.Tell(), 0);
    BmpHeader h;
    uint32_t offBits = 0;
    if (!ReadHeader(img, s, h, offBits)) return false;

    const int depth = h.bpp <= 8 ? int(h.bpp) : 24;
    const uint64_t srcStride = ((uint64_t(h.bpp) * uint64_t(h.width) + 31) / 32) * 4;
    const bool rle = h.compression == kBiRle4 || h.compression == kBiRle8;
    const int64_t size = s.Size();

    // Note 4: check the data before allocating.
    const int64_t afterHeader = s.Tell();
    const int64_t paletteBytes = h.bpp <= 8 ? int64_t(std::min(h.colorsUsed ? h.colorsUsed : (1u << h.bpp),
                                                             1u << h.bpp)) * (h.core ? 3 : 4)
                                            : 0;
    int64_t dataStart = afterHeader + paletteBytes;
    if (offBits >= 14 + h.headerSize && start + int64_t(offBits) <= size) dataStart = start + offBits;
    if (size >= 0 && !rle) {
        const uint64_t need = srcStride * uint64_t(h.height - 1) + (uint64_t(h.bpp) * uint64_t(h.width) + 7) / 8;
        if (dataStart > size || uint64_t(size - dataStart) < need)
            return img.Fail("BMP: file is truncated");
    }
    if (size >= 0 && rle && !SizeOnly(img) &&
        !TruncatedSizeAllowed(uint64_t(RasterImage::StrideFor(int32_t(h.width), depth)) * uint64_t(h.height),
                              uint64_t(std::max<int64_t>(size - start, 0))))
        return img.Fail("BMP: file is truncated");  // note 3

    if (!CreateForDecode(img, int32_t(h.width), int32_t(h.height), depth, kFormatBmp)) return false;
    if (h.bpp <= 8 && !ReadPalette(img, s, h)) return false;
    if (const int32_t dpi = DpiFromPerMetre(h.xPpm)) img.SetResolutionX(dpi);
    if (const int32_t dpi = DpiFromPerMetre(h.yPpm)) img.SetResolutionY(dpi);
    img.SetFrameCount(1);
    if (SizeOnly(img)) return true;
    if (!s.Seek(dataStart, SEEK_SET)) return img.Fail("BMP: file is truncated");

    if (rle) {
        std::vector<uint8_t> data;
        // RLE data is at most a few bytes per pixel plus the end codes.
        const size_t cap = size_t(std::min<uint64_t>(uint64_t(h.width) * uint64_t(h.height) * 2 + 4096,
                                                     RasterImage::kMaxBlockBytes));
        if (!ReadWholeStream(s, data, cap)) {
            // A longer tail than any RLE picture needs: read what the picture can use.
            data.resize(cap);
            s.Seek(dataStart, SEEK_SET);
            data.resize(s.Read(data.data(), data.size()));
        }
        return DecodeRle(img, h, data);
    }

    std::vector<uint8_t> row(srcStride);
    const bool fields = h.bpp == 16 || h.bpp == 32;
    const Channel ch[4] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2]),
                           Channel(fields ? h.masks[3] : 0)};
    const bool wantAlpha = fields && ch[3].mask != 0;
    if (wantAlpha && !img.AlphaAllocate()) return false;
    bool anyAlpha = false;
    // Only the pixel bytes: padding stays zero, and so do the unused low bits of the last
    // byte at 1 and 4 bits (files often carry garbage there).
    const size_t copyBytes = size_t((uint64_t(h.bpp) * uint64_t(h.width) + 7) / 8);
    const int usedBits = int((uint64_t(h.bpp) * uint64_t(h.width)) % 8);
    const uint8_t lastMask = usedBits ? uint8_t(0xFF << (8 - usedBits)) : 0xFF;
    for (int64_t r = 0; r < h.height; ++r) {
        const size_t got = s.Read(row.data(), row.size());
        if (got < copyBytes) return img.Fail("BMP: file is truncated");
        const int32_t y = int32_t(h.topDown ? h.height - 1 - r : r);
        uint8_t* dst = img.Row(y);
        if (!fields) {
            std::memcpy(dst, row.data(), copyBytes);
            dst[copyBytes - 1] &= lastMask;
        } else {
            uint8_t* alpha = wantAlpha ? img.AlphaPlane() + size_t(y) * size_t(h.width) : nullptr;
            DecodeBitfieldRow(row.data(), h, ch, dst, alpha, anyAlpha);
        }
        if (!RowsDone(img, "BMP", r + 1, h.height)) return false;
    }
    if (wantAlpha && !anyAlpha) img.RemoveAlpha();
    return true;
}

namespace {

bool WriteBmp(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    const bool alpha = img.HasAlpha();
    const int bpp = alpha ? 32 : img.BitsPerPixel();
    const uint32_t entries = bpp <= 8 ? img.PaletteColorCount() : 0;
    const uint32_t headerSize = alpha ? 108 : 40;
    const uint64_t stride = ((uint64_t(bpp) * uint64_t(w) + 31) / 32) * 4;
    const uint64_t imageBytes = stride * uint64_t(h);
    const uint64_t offBits = 14 + headerSize + uint64_t(entries) * 4;
    if (offBits + imageBytes > 0xFFFFFFFFull) return img.Fail("BMP: image too large for a bitmap file");

    StreamWriter out(s);
    out.Byte('B');
    out.Byte('M');
    out.LE32(uint32_t(offBits + imageBytes));
    out.LE32(0);
    out.LE32(uint32_t(offBits));
    out.LE32(headerSize);
    out.LE32(uint32_t(w));
    out.LE32(uint32_t(h));
    out.LE16(1);
    out.LE16(uint32_t(bpp));
    out.LE32(alpha ? kBiBitfields : kBiRgb);
    out.LE32(uint32_t(imageBytes));
    out.LE32(uint32_t(std::lround(img.ResolutionX() / 0.0254)));
    out.LE32(uint32_t(std::lround(img.ResolutionY() / 0.0254)));
    out.LE32(entries);
    out.LE32(0);
    if (alpha) {
        out.LE32(0x00FF0000);
        out.LE32(0x0000FF00);
        out.LE32(0x000000FF);
        out.LE32(0xFF000000);
        out.LE32(0x73524742);  // 'sRGB'
        for (int i = 0; i < 12; ++i) out.LE32(0);  // end points and gamma (unused with sRGB)
    }
    const RgbQuad* pal = img.PaletteData();
    for (uint32_t i = 0; i < entries; ++i) {
        out.Byte(pal[i].rgbBlue);
        out.Byte(pal[i].rgbGreen);
        out.Byte(pal[i].rgbRed);
        out.Byte(0);
    }
    if (!alpha) {
        // The file is as large as the bitmap: under EncodeConsuming the bitmap is given back as
        // its rows are written, so that the two hold about one picture.
        std::optional<kitmem::UsedUpSpans> usedUp;
        if (img.ConsumedByEncode()) usedUp.emplace(img.Row(0), img.Row(0) + img.ImageSize(), false);
        for (int32_t y = 0; y < h; ++y) {
            out.Bytes(img.Row(y), img.Stride());
            if (usedUp) usedUp->ReachedAt(img.Row(y) + img.Stride());  // rows up to y are read no more
            if (!RowsDone(img, "BMP", y + 1, h)) return false;
        }
    } else {
        std::vector<uint8_t> row(stride);
        const uint8_t* plane = img.AlphaPlane();
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* a = plane + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad c = img.PixelColorAtFast(x, y);
                row[4 * size_t(x)] = c.rgbBlue;
                row[4 * size_t(x) + 1] = c.rgbGreen;
                row[4 * size_t(x) + 2] = c.rgbRed;
                row[4 * size_t(x) + 3] = a[x];
            }
            out.Bytes(row.data(), row.size());
            if (!RowsDone(img, "BMP", y + 1, h)) return false;
        }
    }
    if (!out.Finish()) return img.Fail("BMP: write error");
    return true;
}

}  // namespace

bool BmpEncode(RasterImage& img, RasterStream& s)
{
    return WriteBmp(img, s);
}

}  // namespace kitcodec
