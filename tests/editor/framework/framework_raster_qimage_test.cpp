// RasterToQImage / QImageToRaster: every depth, palettes, the alpha plane, row order,
// resolution, and the round trip back to identical bytes.
#include "editor/framework/raster_qimage.h"
#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A w x h image at bpp whose pixel (x, y) (y counted from the top) has index (x + 2y) mod n,
// with palette entry i = (10 i, 20 i, 30 i); 24 bits store (x*40, y*50, 7).
void Fill(RasterImage& img, int32_t w, int32_t h, int bpp)
{
    ASSERT_TRUE(img.Create(w, h, bpp));
    const uint32_t n = img.PaletteColorCount();
    for (uint32_t i = 0; i < n; ++i)
        img.SetPaletteEntry(i, uint8_t(10 * i), uint8_t(20 * i), uint8_t(30 * i));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Raster rows are stored bottom-up, so top-down row y lands in stored row h - 1 - y:
            // with h = 5, y = 0 goes to row 4.
            const int32_t stored = h - 1 - y;
            if (bpp == 24)
                img.SetPixelColorAt(x, stored, MakeRgbQuad(uint8_t(x * 40), uint8_t(y * 50), 7));
            else
                img.SetPixelIndexAt(x, stored, uint8_t((x + 2 * y) % n));
        }
}

// Gives the colour Fill put at top-down (x, y). The & 255 matches the uint8_t truncation in Fill:
// at index 13, 30 * 13 = 390 becomes 134.
QRgb Expected(int32_t x, int32_t y, int bpp, uint32_t n)
{
    if (bpp == 24) return qRgb(x * 40, y * 50, 7);
    const uint32_t i = uint32_t(x + 2 * y) % n;
    return qRgb(int(10 * i) & 255, int(20 * i) & 255, int(30 * i) & 255);
}

struct DepthRow {
    const char* what;
    int bpp;
    QImage::Format format;
};

// The test widths (11 and 6) are odd, so at 1 and 4 bits a row ends partway through a byte.
const DepthRow kDepths[] = {
    {"1 bit: Mono, odd width crosses a byte", 1, QImage::Format_Mono},
    {"4 bits: Indexed8 with 16 colours, odd width", 4, QImage::Format_Indexed8},
    {"8 bits: Indexed8 with 256 colours", 8, QImage::Format_Indexed8},
    {"24 bits: RGB32", 24, QImage::Format_RGB32},
};

TEST(RasterQImage, EveryDepthTopDownWithPaletteAndBackToIdenticalBytes)
{
    for (const DepthRow& row : kDepths) {
        SCOPED_TRACE(row.what);
        const int32_t w = 11, h = 5;
        RasterImage src;
        Fill(src, w, h, row.bpp);
        src.SetResolutionX(300);
        src.SetResolutionY(72);

        // The QImage is top-down and carries the resolution as dots per metre, converted from the
        // image's dpi.
        const QImage q = RasterToQImage(src);
        ASSERT_FALSE(q.isNull());
        EXPECT_EQ(q.format(), row.format);
        EXPECT_EQ(q.size(), QSize(w, h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(q.pixel(x, y), Expected(x, y, row.bpp, src.PaletteColorCount()))
                    << "at " << x << "," << y;
        EXPECT_EQ(q.dotsPerMeterX(), 11811);  // 300 dpi
        EXPECT_EQ(q.dotsPerMeterY(), 2835);   // 72 dpi

        RasterImage back(kFormatPng);
        ASSERT_TRUE(QImageToRaster(q, back)) << back.LastErrorText();
        EXPECT_EQ(back.FormatId(), uint32_t(kFormatPng));
        EXPECT_EQ(back.BitsPerPixel(), row.bpp);
        EXPECT_EQ(back.PaletteColorCount(), src.PaletteColorCount());
        EXPECT_FALSE(back.HasAlpha());
        EXPECT_EQ(back.ResolutionX(), 300);
        EXPECT_EQ(back.ResolutionY(), 72);
        for (uint32_t i = 0; i < src.PaletteColorCount(); ++i) {
            const RgbQuad a = src.PaletteEntry(i), b = back.PaletteEntry(i);
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
                << "palette entry " << i;
        }
        // Compares the whole pixel buffer, so the round trip must give back each byte, not just
        // each pixel value.
        ASSERT_EQ(back.ImageSize(), src.ImageSize());
        EXPECT_EQ(std::memcmp(back.Bits(), src.Bits(), src.ImageSize()), 0);
    }
}

TEST(RasterQImage, AlphaPlaneGivesArgb32AtEveryDepthAndComesBack)
{
    for (const DepthRow& row : kDepths) {
        SCOPED_TRACE(row.what);
        const int32_t w = 6, h = 3;
        RasterImage src;
        Fill(src, w, h, row.bpp);
        // SetAlphaAt counts rows bottom-up like the pixels: (0, h - 1) is the top-left and (w - 1,
        // 0) the bottom-right.
        ASSERT_TRUE(src.AlphaAllocate());
        // Alpha 0 in the top-left pixel, 128 in the bottom-right one.
        src.SetAlphaAt(0, h - 1, 0);
        src.SetAlphaAt(w - 1, 0, 128);

        const QImage q = RasterToQImage(src);
        // Any alpha plane gives ARGB32, whatever the depth. Read back, it becomes 24 bits plus
        // alpha, so palette images do not return to their palettes.
        ASSERT_EQ(q.format(), QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(q.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(q.pixel(w - 1, h - 1)), 128);
        EXPECT_EQ(qAlpha(q.pixel(1, 0)), 255);
        // Not premultiplied: the colour survives a zero alpha.
        EXPECT_EQ(q.pixel(0, 0) & 0xFFFFFFu, Expected(0, 0, row.bpp, src.PaletteColorCount()) & 0xFFFFFFu);

        RasterImage back;
        ASSERT_TRUE(QImageToRaster(q, back)) << back.LastErrorText();
        EXPECT_EQ(back.BitsPerPixel(), 24);
        ASSERT_TRUE(back.HasAlpha());
        // The plane is compared as w * h bytes, one per pixel: 18 here.
        EXPECT_EQ(std::memcmp(back.AlphaPlane(), src.AlphaPlane(), size_t(w * h)), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad a = src.PixelColorAt(x, y), b = back.PixelColorAt(x, y);
                ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue);
            }
    }
}

TEST(RasterQImage, OtherQtFormats)
{
    struct Row {
        const char* what;
        QImage image;
        int bpp;
        bool alpha;
    };
    QImage gray(3, 2, QImage::Format_Grayscale8);
    gray.fill(77);
    QImage premul(2, 2, QImage::Format_ARGB32_Premultiplied);
    premul.fill(qRgba(100, 50, 0, 128));  // stored premultiplied, read back un-premultiplied
    QImage lsb(9, 1, QImage::Format_MonoLSB);
    lsb.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    lsb.fill(0);
    // In LSB order pixel 8 is the lowest bit of the second byte. The raster holds bits most
    // significant first, so it becomes 0x80, as checked at the end.
    lsb.setPixel(8, 0, 1);
    QImage transparentEntry(2, 1, QImage::Format_Indexed8);
    // The second entry's alpha of 0 is what gives an alpha plane. A two-entry table still comes
    // back at 4 bits.
    transparentEntry.setColorTable({qRgb(1, 2, 3), qRgba(4, 5, 6, 0)});
    transparentEntry.setPixel(0, 0, 0);
    transparentEntry.setPixel(1, 0, 1);
    QImage rgb888(2, 1, QImage::Format_RGB888);
    rgb888.fill(qRgb(9, 8, 7));
    const Row rows[] = {
        {"Grayscale8 -> 8 bits with a grey palette", gray, 8, false},
        {"premultiplied ARGB -> 24 bits plus alpha", premul, 24, true},
        {"MonoLSB -> 1 bit, pixel 8 in the second byte's top bit", lsb, 1, false},
        {"colour table with a transparent entry -> 4 bits plus alpha", transparentEntry, 4, true},
        {"RGB888 -> 24 bits", rgb888, 24, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        RasterImage img;
        ASSERT_TRUE(QImageToRaster(r.image, img)) << img.LastErrorText();
        EXPECT_EQ(img.BitsPerPixel(), r.bpp);
        EXPECT_EQ(img.HasAlpha(), r.alpha);
        // Both sides are converted to ARGB32, so images of different formats compare pixel by
        // pixel.
        const QImage expect = r.image.convertToFormat(QImage::Format_ARGB32);
        const QImage got = RasterToQImage(img).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < expect.height(); ++y)
            for (int x = 0; x < expect.width(); ++x) {
                // A fully transparent pixel keeps no colour through premultiplication.
                if (qAlpha(expect.pixel(x, y)) == 0) {
                    EXPECT_EQ(qAlpha(got.pixel(x, y)), 0);
                    continue;
                }
                // Tolerance 1 per channel: un-premultiplying 128-alpha colours rounds.
                const QRgb e = expect.pixel(x, y), g = got.pixel(x, y);
                EXPECT_NEAR(qRed(e), qRed(g), 1) << x << "," << y;
                EXPECT_NEAR(qGreen(e), qGreen(g), 1);
                EXPECT_NEAR(qBlue(e), qBlue(g), 1);
                EXPECT_EQ(qAlpha(e), qAlpha(g));
            }
    }
    RasterImage lsbImage;
    ASSERT_TRUE(QImageToRaster(lsb, lsbImage));
    // The second byte of the only row, which holds pixel 8.
    EXPECT_EQ(lsbImage.Row(0)[1], 0x80);
}

TEST(RasterQImage, EmptyInputs)
{
    RasterImage empty;
    // A default RasterImage gives a null QImage. Going the other way, a null QImage fails and
    // leaves an error text on the target.
    EXPECT_TRUE(RasterToQImage(empty).isNull());
    RasterImage dst;
    EXPECT_FALSE(QImageToRaster(QImage(), dst));
    EXPECT_STREQ(dst.LastErrorText(), "Empty image");
}

}  // namespace
