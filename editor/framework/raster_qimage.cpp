// raster_qimage.cpp: RasterToQImage, QImageToRaster.
#include "editor/framework/raster_qimage.h"

#include "kit/raster_image.h"

#include <cmath>
#include <cstring>

namespace {

// An inch is 0.0254 m, so dots per metre is dpi * 10000 / 254: 96 dpi gives 3779.5, rounded to
// 3780.
int DpiToDotsPerMeter(int32_t dpi)
{
    return int(std::lround(double(dpi) * 10000.0 / 254.0));
}

// The reverse conversion: 3780 gives 96.012, rounded to 96, so common resolutions survive a round
// trip.
int32_t DotsPerMeterToDpi(int dpm)
{
    return int32_t(std::lround(double(dpm) * 254.0 / 10000.0));
}

// qRgb makes every entry opaque, so any alpha the palette holds is dropped.
QList<QRgb> OpaqueColorTable(const RasterImage& src)
{
    QList<QRgb> table;
    const uint32_t n = src.PaletteColorCount();
    table.reserve(qsizetype(n));
    const RgbQuad* pal = src.PaletteData();
    for (uint32_t i = 0; i < n; ++i) table.append(qRgb(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue));
    return table;
}

// The colour of pixel x of a stored row (any depth) as 0xffRRGGBB.
inline QRgb StoredPixel(const uint8_t* row, int32_t x, int bpp, const RgbQuad* pal, uint32_t palSize)
{
    // 24-bit rows are stored blue, green, red. At 4 bits an even x is the high nibble (x = 5 is
    // the low nibble of byte 2); other depths are read as 1 bit, leftmost pixel in the top bit (x
    // = 10 is bit 5 of byte 1).
    uint32_t index;
    switch (bpp) {
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 8: index = row[x]; break;
    case 4: index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); break;
    default: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    }
    // An index past the palette gives opaque black instead of a read beyond it.
    if (index >= palSize) return qRgb(0, 0, 0);
    return qRgb(pal[index].rgbRed, pal[index].rgbGreen, pal[index].rgbBlue);
}

}  // namespace

// Rows are stored bottom-up, so stored row h - 1 - y fills QImage row y. An image with alpha
// becomes ARGB32 through a per-pixel lookup at any depth; otherwise 24 bits become RGB32, 1 bit
// Mono, and 4 or 8 bits Indexed8. A null QImage means an empty source or failed allocation.
QImage RasterToQImage(const RasterImage& src)
{
    if (!src.HasImage() || src.Width() < 1 || src.Height() < 1) return QImage();
    const int32_t w = src.Width();
    const int32_t h = src.Height();
    const int bpp = src.BitsPerPixel();

    QImage out;
    if (src.HasAlpha()) {
        out = QImage(w, h, QImage::Format_ARGB32);
        if (out.isNull()) return out;
        const uint8_t* alpha = src.AlphaPlane();
        const RgbQuad* pal = src.PaletteData();
        const uint32_t palSize = src.PaletteColorCount();
        for (int32_t y = 0; y < h; ++y) {
            const int32_t stored = h - 1 - y;
            const uint8_t* row = src.Row(stored);
            // The alpha plane holds one byte per pixel in rows of exactly w bytes, in the same
            // bottom-up order as the pixel rows.
            const uint8_t* a = alpha + size_t(stored) * size_t(w);
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int32_t x = 0; x < w; ++x)
                dst[x] = (StoredPixel(row, x, bpp, pal, palSize) & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
        }
    } else if (bpp == 24) {
        out = QImage(w, h, QImage::Format_RGB32);
        if (out.isNull()) return out;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = src.Row(h - 1 - y);
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int32_t x = 0; x < w; ++x, s += 3) dst[x] = qRgb(s[2], s[1], s[0]);
        }
    } else if (bpp == 1) {
        // Format_Mono keeps the leftmost pixel in the most significant bit, as the DIB does.
        out = QImage(w, h, QImage::Format_Mono);
        if (out.isNull()) return out;
        out.setColorTable(OpaqueColorTable(src));
        // Only the bytes holding pixels are copied, which skips the stored row's padding: w = 10
        // gives 2 bytes.
        const size_t bytes = size_t((w + 7) / 8);
        for (int32_t y = 0; y < h; ++y) std::memcpy(out.scanLine(y), src.Row(h - 1 - y), bytes);
    } else {
        // Both 4-bit and 8-bit sources become Indexed8; 4-bit rows are unpacked to one index per
        // byte.
        out = QImage(w, h, QImage::Format_Indexed8);
        if (out.isNull()) return out;
        out.setColorTable(OpaqueColorTable(src));
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = src.Row(h - 1 - y);
            uchar* dst = out.scanLine(y);
            if (bpp == 8) {
                std::memcpy(dst, s, size_t(w));
            } else {
                // Two pixels per stored byte, high nibble first.
                const int32_t pairs = w / 2;
                for (int32_t i = 0; i < pairs; ++i) {
                    dst[2 * i] = s[i] >> 4;
                    dst[2 * i + 1] = s[i] & 0x0F;
                }
                // For an odd width the last pixel is the high nibble of the next byte: w = 5 gives
                // pairs = 2 and dst[4] = s[2] >> 4.
                if (w & 1) dst[w - 1] = s[pairs] >> 4;
            }
        }
    }
    out.setDotsPerMeterX(DpiToDotsPerMeter(src.ResolutionX()));
    out.setDotsPerMeterY(DpiToDotsPerMeter(src.ResolutionY()));
    return out;
}

// Recreates dst from the image. Mono and MonoLSB with at most 2 colours become 1 bit, Indexed8
// becomes 4 bits with at most 16 colours and 8 bits otherwise, Grayscale8 becomes 8 bits with a
// grey palette, and all other formats become 24 bits. Failures return false, through dst.Fail or
// from Create and AlphaAllocate.
bool QImageToRaster(const QImage& img, RasterImage& dst)
{
    if (img.isNull()) return dst.Fail("Empty image");
    const int32_t w = img.width();
    const int32_t h = img.height();
    // Read before Create so the recreated image keeps its format id.
    const uint32_t formatId = dst.FormatId();

    const QImage::Format format = img.format();
    const QList<QRgb> table = img.colorTable();
    bool paletted = false;
    int bpp = 24;
    if ((format == QImage::Format_Mono || format == QImage::Format_MonoLSB) && table.size() <= 2) {
        paletted = true;
        bpp = 1;
    } else if (format == QImage::Format_Indexed8) {
        paletted = true;
        // A 12-colour table packs to 4 bits; 17 colours need 8.
        bpp = table.size() <= 16 ? 4 : 8;
    } else if (format == QImage::Format_Grayscale8) {
        paletted = true;
        bpp = 8;
    }
    const bool alpha = img.hasAlphaChannel();

    // The 4-bit and 1-bit loops below only OR bits into the rows created here.
    if (!dst.Create(w, h, bpp, formatId)) return false;

    if (paletted) {
        if (format == QImage::Format_Grayscale8) {
            dst.SetGrayscalePalette();
        } else {
            // Entries are copied up to the smaller of the table size and the palette size.
            for (qsizetype i = 0; i < table.size() && i < qsizetype(dst.PaletteColorCount()); ++i)
                dst.SetPaletteEntry(uint32_t(i), uint8_t(qRed(table[i])), uint8_t(qGreen(table[i])),
                                    uint8_t(qBlue(table[i])));
        }
        // Mono images go through Indexed8 so that MonoLSB needs no separate path.
        const QImage idx = (format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
                               ? img.convertToFormat(QImage::Format_Indexed8)
                               : img;
        for (int32_t y = 0; y < h; ++y) {
            const uchar* s = idx.constScanLine(y);
            uint8_t* d = dst.Row(h - 1 - y);
            if (bpp == 8) {
                std::memcpy(d, s, size_t(w));
            } else if (bpp == 4) {
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t v = s[x] & 0x0F;
                    // Even x fills the high nibble: x = 3 goes to the low nibble of byte 1.
                    d[x >> 1] |= (x & 1) ? v : uint8_t(v << 4);
                }
            } else {
                for (int32_t x = 0; x < w; ++x)
                    if (s[x] & 1) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
        if (alpha) {
            if (!dst.AlphaAllocate()) return false;
            uint8_t* a = dst.AlphaPlane();
            for (int32_t y = 0; y < h; ++y) {
                const uchar* s = idx.constScanLine(y);
                uint8_t* arow = a + size_t(h - 1 - y) * size_t(w);
                for (int32_t x = 0; x < w; ++x)
                    arow[x] = s[x] < table.size() ? uint8_t(qAlpha(table[s[x]])) : 255;
            }
        }
    } else {
        // Every other format is converted to 32 bits, then written as blue, green, red with alpha
        // in the separate plane.
        const QImage rgb = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (rgb.isNull()) return dst.Fail("Memory allocation failed");
        if (alpha && !dst.AlphaAllocate()) return false;
        uint8_t* a = alpha ? dst.AlphaPlane() : nullptr;
        for (int32_t y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint8_t* d = dst.Row(h - 1 - y);
            for (int32_t x = 0; x < w; ++x, d += 3) {
                d[0] = uint8_t(qBlue(s[x]));
                d[1] = uint8_t(qGreen(s[x]));
                d[2] = uint8_t(qRed(s[x]));
            }
            if (a) {
                uint8_t* arow = a + size_t(h - 1 - y) * size_t(w);
                for (int32_t x = 0; x < w; ++x) arow[x] = uint8_t(qAlpha(s[x]));
            }
        }
    }
    dst.SetResolutionX(DotsPerMeterToDpi(img.dotsPerMeterX()));
    dst.SetResolutionY(DotsPerMeterToDpi(img.dotsPerMeterY()));
    return true;
}
