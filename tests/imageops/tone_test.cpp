// Tests of imageops/tone: the tone tables of BrightnessContrast, the paths of ApplyLookupTable,
// Saturate's two spaces and its failures, and the gamma tables.
#include "imageops/tone.h"

#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A 256 x 1 24-bit image whose pixel x is (x, x, x): applying a table shows all its entries.
std::unique_ptr<RasterImage> Ramp()
{
    auto img = std::make_unique<RasterImage>(256, 1, 24);
    for (int x = 0; x < 256; ++x) img->SetPixelColorAt(x, 0, MakeRgbQuad(uint8_t(x), uint8_t(x), uint8_t(x)));
    return img;
}

int Entry(const RasterImage& ramp, int i) { return ramp.PixelColorAt(i, 0).rgbRed; }

}  // namespace

TEST(Tone, BrightnessContrastTables)
{
    struct Case {
        const char* what;
        int32_t brightness, contrast;
        int index, expect;
    } cases[] = {
        {"Lighten: 0 -> 10", 10, 0, 0, 10},
        {"Lighten: 128 -> 138", 10, 0, 128, 138},
        {"Lighten: 245 -> 255", 10, 0, 245, 255},
        {"Lighten: 244 -> 254", 10, 0, 244, 254},
        {"Darken: 10 -> 0", -10, 0, 10, 0},
        {"Darken: 255 -> 245", -10, 0, 255, 245},
        {"More Contrast: 128 stays", 0, 10, 128, 128},
        {"More Contrast: 133 -> 133 (1.1 formed in single precision)", 0, 10, 133, 133},
        {"More Contrast: 13 -> 2", 0, 10, 13, 2},
        {"More Contrast: 12 -> 0 (0.9 truncated)", 0, 10, 12, 0},
        {"More Contrast: 0 -> 0", 0, 10, 0, 0},
        {"Less Contrast: 0 -> 13", 0, -10, 0, 13},
    };
    for (const Case& c : cases) {
        auto ramp = Ramp();
        ASSERT_TRUE(BrightnessContrast(*ramp, c.brightness, c.contrast)) << c.what;
        EXPECT_EQ(Entry(*ramp, c.index), c.expect) << c.what;
    }
    RasterImage empty;
    EXPECT_FALSE(BrightnessContrast(empty, 10, 0));
}

TEST(Tone, ApplyLookupTablePaths)
{
    uint8_t inv[256];
    for (int i = 0; i < 256; ++i) inv[i] = uint8_t(255 - i);

    // 24 bits without selection: every byte, row padding included.
    RasterImage a(1, 1, 24);
    a.SetPixelColorAt(0, 0, MakeRgbQuad(1, 2, 3));
    ASSERT_TRUE(ApplyLookupTable(a, inv));
    EXPECT_EQ(a.PixelColorAt(0, 0), MakeRgbQuad(254, 253, 252));
    EXPECT_EQ(a.Row(0)[3], 255);  // padding byte 0 went through the table too

    // 24 bits with a selection: only the selected pixels; an empty box fails.
    RasterImage s(2, 1, 24);
    s.SelectionAllocate();
    EXPECT_FALSE(ApplyLookupTable(s, inv));
    s.SelectionSetPixel(1, 0, 255);
    s.SelectionRecomputeBounds();
    ASSERT_TRUE(ApplyLookupTable(s, inv));
    EXPECT_EQ(s.PixelColorAt(0, 0).rgbRed, 0);
    EXPECT_EQ(s.PixelColorAt(1, 0).rgbRed, 255);

    // A colour palette image with a selection: the palette changes, so the whole picture.
    RasterImage p(2, 1, 8);
    p.SetPaletteEntry(0, 10, 20, 30, 9);
    p.SelectionAllocate();
    p.SelectionSetPixel(1, 0, 255);
    p.SelectionRecomputeBounds();
    ASSERT_TRUE(ApplyLookupTable(p, inv));
    EXPECT_EQ(p.PixelColorAt(0, 0).rgbRed, 245);
    EXPECT_EQ(p.PaletteEntry(0).rgbReserved, 9);

    // 8-bit grey without selection keeps its grey palette; indices = table[index].
    RasterImage g(2, 1, 8);
    g.SetGrayscalePalette();
    g.SetPixelIndexAt(0, 0, 40);
    g.SetPixelIndexAt(1, 0, 200);
    ASSERT_TRUE(ApplyLookupTable(g, inv));
    EXPECT_TRUE(g.HasGrayPalette());
    EXPECT_EQ(g.PixelIndexAt(0, 0), 215);
    EXPECT_EQ(g.PixelIndexAt(1, 0), 55);

    // 8-bit grey with a selection: the selected indices only.
    g.SelectionAllocate();
    g.SelectionSetPixel(0, 0, 255);
    g.SelectionRecomputeBounds();
    ASSERT_TRUE(ApplyLookupTable(g, inv));
    EXPECT_EQ(g.PixelIndexAt(0, 0), 40);
    EXPECT_EQ(g.PixelIndexAt(1, 0), 55);

    // A 4-bit grey ramp becomes an 8-bit grey image.
    RasterImage f(3, 1, 4);
    for (uint32_t i = 0; i < 16; ++i) f.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i));
    f.SetPixelIndexAt(2, 0, 15);
    ASSERT_TRUE(ApplyLookupTable(f, inv));
    EXPECT_EQ(f.BitsPerPixel(), 8);
    EXPECT_TRUE(f.HasGrayPalette());
    EXPECT_EQ(f.PixelIndexAt(2, 0), 240);

    EXPECT_FALSE(ApplyLookupTable(f, nullptr));
}

TEST(Tone, SaturateSpaces)
{
    // HSL on a grey pixel: saturation 0 -> 25 with hue 170, so it turns slightly blue.
    RasterImage h(1, 1, 24);
    h.SetPixelColorAt(0, 0, MakeRgbQuad(100, 100, 100));
    ASSERT_TRUE(Saturate(h, 25, 1));
    const RgbQuad c = h.PixelColorAt(0, 0);
    EXPECT_EQ(c, RasterImage::HslToRgb(RgbQuad{100, 25, 170, 0}));
    EXPECT_GT(c.rgbBlue, c.rgbRed);

    // YUV on a grey pixel: U and V stay 128.
    RasterImage y(1, 1, 24);
    y.SetPixelColorAt(0, 0, MakeRgbQuad(100, 100, 100));
    ASSERT_TRUE(Saturate(y, 25, 2));
    EXPECT_EQ(y.PixelColorAt(0, 0), MakeRgbQuad(100, 100, 100));

    // Less Saturation (-20, 2): U 0 -> 26; (255, 255, 0) has Y 225, U 0, V 149 -> 145.
    RasterImage l(1, 1, 24);
    l.SetPixelColorAt(0, 0, MakeRgbQuad(255, 255, 0));
    ASSERT_EQ(RasterImage::RgbToYuv(MakeRgbQuad(255, 255, 0)), (RgbQuad{149, 0, 225, 0}));
    ASSERT_TRUE(Saturate(l, -20, 2));
    EXPECT_EQ(l.PixelColorAt(0, 0), RasterImage::YuvToRgb(RgbQuad{145, 26, 225, 0}));
    // 255 -> 230: (0, 0, 255) has U = 0.565 * (255 - 29) + 128 = 255.69 -> 255.
    RasterImage b(1, 1, 24);
    b.SetPixelColorAt(0, 0, MakeRgbQuad(0, 0, 255));
    const RgbQuad yuv = RasterImage::RgbToYuv(MakeRgbQuad(0, 0, 255));
    ASSERT_EQ(yuv.rgbGreen, 255);
    ASSERT_TRUE(Saturate(b, -20, 2));
    const uint8_t v = uint8_t(double(80 * (yuv.rgbBlue - 128)) * double(0.01f) + 128.5);
    EXPECT_EQ(b.PixelColorAt(0, 0), RasterImage::YuvToRgb(RgbQuad{v, 230, yuv.rgbRed, 0}));

    // Palette images store the nearest entry.
    RasterImage p(1, 1, 8);
    p.SetPaletteEntry(0, 100, 100, 100);
    p.SetPaletteEntry(1, 0, 0, 255);
    ASSERT_TRUE(Saturate(p, 255, 1));
    EXPECT_EQ(p.PixelIndexAt(0, 0), 1);
}

TEST(Tone, SaturateFailures)
{
    RasterImage img(2, 2, 24);
    img.SelectionAllocate();  // empty box
    EXPECT_FALSE(Saturate(img, 10, 3));
    EXPECT_STREQ(img.LastErrorText(), "");
    img.SelectionDiscard();
    EXPECT_FALSE(Saturate(img, 10, 3));
    EXPECT_STREQ(img.LastErrorText(), "Saturate: wrong colorspace");
    RasterImage empty;
    EXPECT_FALSE(Saturate(empty, 10, 1));
    // The abort flag stops the rows but the call still succeeds.
    img.SetAbortFlag(1);
    img.SetPixelColorAt(0, 0, MakeRgbQuad(200, 100, 100));
    EXPECT_TRUE(Saturate(img, 50, 2));
    EXPECT_EQ(img.PixelColorAt(0, 0), MakeRgbQuad(200, 100, 100));
}

TEST(Tone, Gamma)
{
    auto one = Ramp();
    ASSERT_TRUE(Gamma(*one, 1.0f));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(Entry(*one, i), i);
    auto two = Ramp();
    ASSERT_TRUE(Gamma(*two, 2.0f));
    EXPECT_EQ(Entry(*two, 64), 127);
    EXPECT_EQ(Entry(*two, 255), 255);
    EXPECT_EQ(Entry(*two, 0), 0);

    auto zero = Ramp();
    EXPECT_FALSE(Gamma(*zero, 0.0f));
    EXPECT_STRNE(zero->LastErrorText(), "");
    EXPECT_EQ(Entry(*zero, 64), 64);
    EXPECT_FALSE(GammaPerChannel(*zero, 1.0f, -1.0f, 1.0f));
    EXPECT_EQ(Entry(*zero, 64), 64);

    auto per = Ramp();
    ASSERT_TRUE(GammaPerChannel(*per, 2.0f, 1.0f, 1.0f));
    EXPECT_EQ(per->PixelColorAt(64, 0), MakeRgbQuad(127, 64, 64));
}

// The table is 255 x (i / 255)^(1/g): black stays black and white stays white for every
// correction the dialog takes, and the middle follows the formula (long double as reference).
TEST(Tone, GammaKeepsBothEndsForEveryCorrection)
{
    for (int tenths = 1; tenths <= 100; ++tenths) {
        const float g = float(tenths) / 10.0f;
        auto img = Ramp();
        ASSERT_TRUE(Gamma(*img, g));
        const long double mid = 255.0L * std::pow(128.0L / 255.0L, 1.0L / (long double)g);
        EXPECT_EQ(Entry(*img, 0), 0) << "g = " << g;
        EXPECT_EQ(Entry(*img, 128), int(mid)) << "g = " << g;
        EXPECT_EQ(Entry(*img, 255), 255) << "g = " << g;
        auto per = Ramp();
        ASSERT_TRUE(GammaPerChannel(*per, g, 1.0f, g));
        EXPECT_EQ(per->PixelColorAt(255, 0), MakeRgbQuad(255, 255, 255)) << "g = " << g;
    }
}
