// Tests of kit/histogram, kit/color_ops and kit/channels: histogram counts and the saturation
// stretch inputs, the colour operations' edge values, channel splits and Combine, Repair.
#include "kit/channels.h"
#include "kit/color_ops.h"
#include "kit/histogram.h"
#include "kit/row_ops.h"

#include "ops2_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ops2test;

TEST(Ops2Histogram, CountsSelectedPixelsAndReturnsTheLargestCount)
{
    // Two pure red pixels and one (10, 20, 30).
    auto img = Rgb(3, 1, {255, 0, 0, 255, 0, 0, 10, 20, 30});
    int32_t r[256], g[256], b[256], grey[256];
    // The return value is the largest count in any bin: red 255 and green 0 each occur twice.
    EXPECT_EQ(ComputeHistogram(*img, r, g, b, grey, 0), 2);
    EXPECT_EQ(r[255], 2);
    EXPECT_EQ(r[10], 1);
    EXPECT_EQ(g[0], 2);
    // Grey weights 306, 601 and 117 sum to 1024, so >> 10 divides by it: pure red gives 255 * 306
    // >> 10 = 76, and (10, 20, 30) gives 18590 >> 10 = 18.
    EXPECT_EQ(grey[(255 * 306) >> 10], 2);
    EXPECT_EQ(grey[(10 * 306 + 20 * 601 + 30 * 117) >> 10], 1);

    // Only x == 2, the (10, 20, 30) pixel, is selected; the null channel arrays are skipped.
    Select(*img, [](int32_t x, int32_t) { return x == 2; });
    EXPECT_EQ(ComputeHistogram(*img, r, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(r[255], 0);
    EXPECT_EQ(r[10], 1);

    // An image without pixels returns 0 and zeroes the given arrays; r[10] held 1 before this
    // call.
    RasterImage empty;
    EXPECT_EQ(ComputeHistogram(empty, r, g, b, grey, 0), 0);
    EXPECT_EQ(r[10], 0);  // zeroed
}

TEST(Ops2Histogram, SaturationStretchInputs)
{
    // The copy converted RGB -> YUV keeps Y in red, U in green, V in blue, so the U and V
    // counts are the green and blue histograms.
    auto img = Rgb(2, 1, {255, 255, 0, 100, 100, 100});
    // The first space is the target and the second the source.
    ASSERT_TRUE(ConvertColorSpace(*img, kSpaceYuv, kSpaceRgb));
    const RgbQuad yuv = RasterImage::RgbToYuv(MakeRgbQuad(255, 255, 0));
    EXPECT_EQ(R(*img, 0, 0), yuv.rgbRed);
    EXPECT_EQ(G(*img, 0, 0), yuv.rgbGreen);
    EXPECT_EQ(B(*img, 0, 0), yuv.rgbBlue);
    int32_t u[256], v[256];
    EXPECT_EQ(ComputeHistogram(*img, nullptr, u, v, nullptr, 0), 1);
    EXPECT_EQ(u[yuv.rgbGreen], 1);
    EXPECT_EQ(u[128], 1);  // the grey pixel
    EXPECT_EQ(v[128], 1);
    // Back again: the grey pixel keeps its level.
    ASSERT_TRUE(ConvertColorSpace(*img, kSpaceRgb, kSpaceYuv));
    EXPECT_EQ(R(*img, 1, 0), 100);
    // Space 7 is not one of the known spaces and is refused.
    EXPECT_FALSE(ConvertColorSpace(*img, 7, 0));
}

TEST(Ops2Histogram, ToneOperations)
{
    // Stretch, method 2: each channel from its own range to 0..255.
    auto s = Rgb(2, 1, {50, 10, 0, 100, 20, 255});
    // Red 50..100 stretches to 0..255 and green 10..20 likewise; blue already spans 0..255.
    ASSERT_TRUE(HistogramStretch(*s, 2, 0.0));
    EXPECT_EQ(R(*s, 0, 0), 0);
    EXPECT_EQ(R(*s, 1, 0), 255);
    EXPECT_EQ(G(*s, 1, 0), 255);
    EXPECT_EQ(B(*s, 1, 0), 255);
    // Method 1: one range over the three channels (0..255 here), so nothing moves.
    auto l = Rgb(2, 1, {50, 10, 0, 100, 20, 255});
    // Blue holds 0 and 255, so the joint range over all three channels is already 0..255.
    ASSERT_TRUE(HistogramStretch(*l, 1, 0.0));
    EXPECT_EQ(R(*l, 0, 0), 50);
    // Method 0 on a grey image: the levels 100..200 become 0..255.
    auto g = Grey(3, 1, {100, 150, 200});
    // The middle level maps to (150 - 100) * 255 / 100 = 127.5, truncated to 127.
    ASSERT_TRUE(HistogramStretch(*g, 0, 0.005));
    EXPECT_EQ(At(*g, 0, 0), 0);
    EXPECT_EQ(At(*g, 1, 0), 127);
    EXPECT_EQ(At(*g, 2, 0), 255);
    // Method 3 is not one of the three methods and is refused.
    EXPECT_FALSE(HistogramStretch(*g, 3, 0.0));

    auto root = Grey(3, 1, {0, 64, 255});
    ASSERT_TRUE(HistogramRoot(*root));
    EXPECT_EQ(At(*root, 1, 0), 128);  // 255 * sqrt(64 / 255) = 127.75
    EXPECT_EQ(At(*root, 2, 0), 255);
    auto lg = Grey(3, 1, {0, 1, 255});
    ASSERT_TRUE(HistogramLog(*lg));
    EXPECT_EQ(At(*lg, 0, 0), 0);
    EXPECT_EQ(At(*lg, 1, 0), 32);  // 255 * ln 2 / ln 256 = 31.875
    EXPECT_EQ(At(*lg, 2, 0), 255);

    auto eq = Grey(4, 1, {10, 10, 20, 30});
    // Counts are 2, 1 and 1, so the cumulative table is 2, 3, 4, with the first occupied level
    // holding 2 and n = 4; level 30 maps to (4 - 2) * 255 / 2 = 255.
    ASSERT_TRUE(HistogramEqualize(*eq));
    EXPECT_EQ(At(*eq, 0, 0), 0);
    EXPECT_EQ(At(*eq, 2, 0), 127);  // (3 - 2) * 255 / 2
    EXPECT_EQ(At(*eq, 3, 0), 255);

    auto nz = Grey(2, 1, {100, 200});
    // The mean maps to 128 and one deviation to 64 either side, so 100 becomes 64 and 200 becomes
    // 192.
    ASSERT_TRUE(HistogramNormalize(*nz));  // mean 150, deviation 50
    EXPECT_EQ(At(*nz, 0, 0), 64);
    EXPECT_EQ(At(*nz, 1, 0), 192);
    auto flat = Flat(3, 3, 24, 77);
    // On a flat picture every level counts in the first bin and the deviation is 0, so
    // equalisation and normalisation must both leave it unchanged.
    RasterImage before(*flat, true, true, true);
    ASSERT_TRUE(HistogramEqualize(*flat));
    ASSERT_TRUE(HistogramNormalize(*flat));
    EXPECT_TRUE(SamePixels(*flat, before));
}

TEST(Ops2Colour, SolarizeColorizeShift)
{
    struct Case {
        const char* what;
        bool linked;
        int r, g, b, er, eg, eb;
    } cases[] = {
        {"unlinked inverts the channels above the level", false, 200, 100, 50, 55, 100, 50},
        {"linked, grey 124 not above 128: unchanged", true, 200, 100, 50, 200, 100, 50},
        {"linked, grey 209: all three inverted", true, 250, 200, 150, 5, 55, 105},
    };
    for (const Case& c : cases) {
        auto img = Rgb(1, 1, {c.r, c.g, c.b});
        ASSERT_TRUE(Solarize(*img, 128, c.linked)) << c.what;
        EXPECT_EQ(R(*img, 0, 0), c.er) << c.what;
        EXPECT_EQ(G(*img, 0, 0), c.eg) << c.what;
        EXPECT_EQ(B(*img, 0, 0), c.eb) << c.what;
    }
    // Identity grey: the indices change, inside the selection only.
    auto g = Grey(2, 1, {200, 200});
    // With an identity grey palette the indices are rewritten and not the palette, so only the
    // selected pixel at x = 0 changes, and the palette stays grey.
    Select(*g, [](int32_t x, int32_t) { return x == 0; });
    ASSERT_TRUE(Solarize(*g, 128, true));
    EXPECT_EQ(At(*g, 0, 0), 55);
    EXPECT_EQ(At(*g, 1, 0), 200);
    EXPECT_TRUE(g->HasGrayPalette());

    auto sh = Rgb(1, 1, {250, 10, 100});
    // Each channel is clamped after the shift: 250 + 50 gives 255, and 100 - 50 gives 50.
    ASSERT_TRUE(ShiftChannels(*sh, 50, 0, -50));
    EXPECT_EQ(R(*sh, 0, 0), 255);
    EXPECT_EQ(G(*sh, 0, 0), 10);
    EXPECT_EQ(B(*sh, 0, 0), 50);

    // Blend 1: lightness kept, hue and saturation replaced.
    auto cz = Rgb(1, 1, {200, 100, 50});
    // With blend 1 the result is the HSL triple that keeps the pixel's own lightness with hue 40
    // and saturation 200.
    const RgbQuad before = RasterImage::RgbToHsl(MakeRgbQuad(200, 100, 50));
    ASSERT_TRUE(Colorize(*cz, 40, 200, 1.0f));
    RgbQuad expect = RasterImage::HslToRgb(RgbQuad{before.rgbBlue, 200, 40, 0});
    EXPECT_EQ(cz->PixelColorAt(0, 0), expect);
    // Blend 0.5: b = 128; tint at the grey level.
    auto cb = Rgb(1, 1, {200, 100, 50});
    ASSERT_TRUE(Colorize(*cb, 40, 200, 0.5f));
    // Blend 0.5 becomes the weight 128 of 256: the tint is taken at the grey level 124, and each
    // channel is (tint * 128 + original * 128) >> 8.
    const uint8_t grey = uint8_t((200 * 306 + 100 * 601 + 50 * 117) >> 10);
    const RgbQuad tint = RasterImage::HslToRgb(RgbQuad{grey, 200, 40, 0});
    EXPECT_EQ(R(*cb, 0, 0), (tint.rgbRed * 128 + 200 * 128) >> 8);
    EXPECT_EQ(B(*cb, 0, 0), (tint.rgbBlue * 128 + 50 * 128) >> 8);
    // A palette image changes its entries, whole picture.
    RasterImage p(2, 1, 8);
    p.SetPaletteEntry(3, 10, 20, 30, 7);
    // A palette image shifts its entries instead: entry 3 red goes from 10 to 15, and its reserved
    // byte 7 survives.
    ASSERT_TRUE(ShiftChannels(p, 5, 5, 5));
    EXPECT_EQ(p.PaletteEntry(3).rgbRed, 15);
    EXPECT_EQ(p.PaletteEntry(3).rgbReserved, 7);
    RasterImage none;
    EXPECT_FALSE(Solarize(none, 1, false));
}

TEST(Ops2Colour, PseudoColorPalette)
{
    RasterImage g16(4, 4, 4);
    for (uint32_t i = 0; i < 16; ++i) g16.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i));
    // Sixteen entries take lightness 17 * i, so index 15 reaches 255; hue is 120 and saturation
    // 240.
    ASSERT_TRUE(PseudoColorPalette(g16, 1.0f));
    for (uint32_t i = 0; i < 16; ++i) {
        RgbQuad e = g16.PaletteEntry(i);
        e.rgbReserved = 0;
        EXPECT_EQ(e, RasterImage::HslToRgb(RgbQuad{120, 240, uint8_t(17 * i), 0})) << i;
    }
    RasterImage g256(2, 2, 8);
    // With 256 entries the lightness equals the index, so entry 200 has lightness 200.
    ASSERT_TRUE(PseudoColorPalette(g256, 1.0f));
    RgbQuad e = g256.PaletteEntry(200);
    e.rgbReserved = 0;
    EXPECT_EQ(e, RasterImage::HslToRgb(RgbQuad{120, 240, 200, 0}));
    RasterImage t(2, 2, 24);
    // A 24-bit picture has no palette to recolour and is refused.
    EXPECT_FALSE(PseudoColorPalette(t, 1.0f));
}

TEST(Ops2Channels, SplitsAndCombine)
{
    auto img = Rgb(2, 1, {255, 255, 255, 0, 0, 0});
    RasterImage c, m, y, k;
    // White splits to cyan 0 and K 255; black to cyan 255 and K 0.
    ASSERT_TRUE(SplitCMYK(*img, &c, &m, &y, &k));
    EXPECT_EQ(c.BitsPerPixel(), 8);
    EXPECT_TRUE(c.HasGrayPalette());
    EXPECT_EQ(At(c, 0, 0), 0);
    EXPECT_EQ(At(k, 0, 0), 255);  // white: K is the grey level itself
    EXPECT_EQ(At(c, 1, 0), 255);
    EXPECT_EQ(At(k, 1, 0), 0);

    // A 1-bit source gives 8-bit channels.
    RasterImage bw(9, 2, 1);
    // Entry 1 becomes white and only pixel (3, 1) uses it, so red reads 255 there and 0 elsewhere.
    bw.SetPaletteEntry(1, 255, 255, 255);
    bw.SetPixelIndexAt(3, 1, 1);
    RasterImage r, g, b;
    // A null destination is skipped, so b stays empty.
    ASSERT_TRUE(SplitRGB(bw, &r, &g, nullptr));
    EXPECT_EQ(r.BitsPerPixel(), 8);
    EXPECT_EQ(At(r, 3, 1), 255);
    EXPECT_EQ(At(g, 2, 1), 0);
    EXPECT_FALSE(b.HasImage());

    // Without pixels: false and emptied destinations.
    RasterImage none;
    // r held a channel from the previous split; a source without pixels must empty it as well as
    // return false.
    EXPECT_FALSE(SplitYUV(none, &r, &g, nullptr));
    EXPECT_FALSE(r.HasImage());

    // RGB with red, green, blue kinds reproduces the pixels.
    auto src = Random(37, 11, 24, 9);
    RasterImage rr, gg, bb, out;
    ASSERT_TRUE(SplitRGB(*src, &rr, &gg, &bb));
    ASSERT_TRUE(Combine(out, &rr, &gg, &bb, nullptr, kSpaceRgb));
    EXPECT_TRUE(SamePixels(out, *src));

    // Each space round-trips within the resolution of its bytes: HSL and YUV are the kit's
    // (hue in 256 steps, truncations), YIQ within 2 and XYZ within 3 levels.
    const int tolerance[5] = {0, 12, 3, 2, 3};
    for (int space = 1; space <= 4; ++space) {
        RasterImage a, b2, c2, back;
        bool ok = space == 1 ? SplitHSL(*src, &a, &b2, &c2)
                : space == 2 ? SplitYUV(*src, &a, &b2, &c2)
                : space == 3 ? SplitYIQ(*src, &a, &b2, &c2)
                             : SplitXYZ(*src, &a, &b2, &c2);
        ASSERT_TRUE(ok) << space;
        ASSERT_TRUE(Combine(back, &a, &b2, &c2, nullptr, space)) << space;
        int worst = 0;
        for (int32_t yy = 0; yy < src->Height(); ++yy)
            for (int32_t xx = 0; xx < src->Width(); ++xx)
                for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(At(back, xx, yy, ch) - At(*src, xx, yy, ch)));
        EXPECT_LE(worst, tolerance[space]) << "space " << space;
    }

    // Alpha from an image of another size: nearest pixel; the result is c1's size.
    auto alpha = Grey(2, 1, {10, 250});
    RasterImage withAlpha;
    ASSERT_TRUE(Combine(withAlpha, &rr, &gg, &bb, alpha.get(), kSpaceRgb));
    ASSERT_TRUE(withAlpha.HasAlpha());
    EXPECT_EQ(withAlpha.Width(), 37);
    EXPECT_EQ(withAlpha.AlphaAt(0, 0), 10);
    EXPECT_EQ(withAlpha.AlphaAt(36, 10), 250);
    // A missing channel is refused, and so is an unknown space, 9.
    EXPECT_FALSE(Combine(withAlpha, &rr, nullptr, &bb, nullptr, 0));
    EXPECT_FALSE(Combine(withAlpha, &rr, &gg, &bb, nullptr, 9));
}

TEST(Ops2Channels, YiqAndXyzFormulas)
{
    // White, black and greys come back exactly.
    for (int space : {kSpaceYiq, kSpaceXyz}) {
        // Greys, white and black must survive a round trip exactly in both spaces.
        EXPECT_EQ(SpaceToRgb(RgbToSpace(MakeRgbQuad(99, 99, 99), space), space), MakeRgbQuad(99, 99, 99));
        EXPECT_EQ(SpaceToRgb(RgbToSpace(MakeRgbQuad(255, 255, 255), space), space), MakeRgbQuad(255, 255, 255));
        EXPECT_EQ(SpaceToRgb(RgbToSpace(MakeRgbQuad(0, 0, 0), space), space), MakeRgbQuad(0, 0, 0));
    }
    EXPECT_EQ(RgbToXyz(MakeRgbQuad(255, 255, 255)), MakeRgbQuad(255, 255, 255));
    const RgbQuad yiq = RgbToYiq(MakeRgbQuad(255, 0, 0));
    EXPECT_EQ(yiq.rgbRed, 76);    // 0.299 * 255 = 76.2
    EXPECT_EQ(yiq.rgbGreen, 255); // I at its largest
}

TEST(Ops2Colour, Repair)
{
    auto flat = Flat(9, 7, 24, 90);
    // A flat picture has nothing to repair and must keep its level of 90.
    ASSERT_TRUE(Repair(*flat, 0.25f, 2, kSpaceRgb));
    EXPECT_EQ(R(*flat, 4, 3), 90);

    // A lone speck is smoothed, a strong edge stays.
    auto img = Flat(12, 12, 24, 100);
    img->SetPixelColorAt(3, 3, MakeRgbQuad(110, 110, 110));
    for (int32_t yy = 0; yy < 12; ++yy)
        for (int32_t xx = 8; xx < 12; ++xx) img->SetPixelColorAt(xx, yy, MakeRgbQuad(250, 250, 250));
    // An alpha value is planted to check that Repair keeps the alpha plane.
    img->AlphaAllocate();
    img->SetAlphaAt(1, 1, 7);
    ASSERT_TRUE(Repair(*img, 0.25f, 10, kSpaceYuv));
    // The 110 speck on 100 must fall below 106, while the 250 band from x = 8 stays above 240.
    EXPECT_LT(R(*img, 3, 3), 106);
    EXPECT_GT(R(*img, 9, 5), 240);
    EXPECT_EQ(img->AlphaAt(1, 1), 7);

    RasterImage pal(4, 4, 8);
    pal.SetPaletteEntry(0, 10, 200, 30);
    ASSERT_TRUE(Repair(pal, 0.25f, 1, kSpaceHsl));
    // A palette source comes out at 24 bits.
    EXPECT_EQ(pal.BitsPerPixel(), 24);
    // A second argument of 51 or 0 is refused, while 1, 2 and 10 pass above.
    EXPECT_FALSE(Repair(pal, 0.25f, 51, 0));
    EXPECT_FALSE(Repair(pal, 0.25f, 0, 0));
}

// Equalisation read literally (Y counts of the selected pixels, the cumulative table, each
// selected colour through YUV and back) on widths around the vector steps, one-pixel and
// one-row pictures, every corner of the colour cube and a selection, on forced thread counts.
TEST(Ops2Histogram, EqualizeMatchesItsRuleOnOddSizes)
{
    // 4096 pixels, one for each combination of 16 levels (multiples of 17) per channel, including
    // every corner of the cube.
    auto cube = [] {
        auto img = std::make_unique<RasterImage>(64, 64, 24);
        for (int i = 0; i < 4096; ++i)
            img->SetPixelColorAt(i % 64, i / 64, MakeRgbQuad(uint8_t(17 * (i & 15)), uint8_t(17 * ((i >> 4) & 15)),
                                                              uint8_t(17 * (i >> 8))));
        return img;
    };
    struct Case {
        const char* what;
        int32_t w, h;
        bool select;
    } cases[] = {
        {"1x1", 1, 1, false},          {"2x1", 2, 1, false},    {"9x3", 9, 3, false},   {"10x2", 10, 2, false},
        {"11x5", 11, 5, false},        {"17x4", 17, 4, false},  {"33x7", 33, 7, false}, {"1x40", 1, 40, false},
        {"colour cube", 64, 64, false}, {"41x9 selection", 41, 9, true},
        {"blue on black: the largest U goes to Y 255", 13, 3, false},
    };
    // Pure blue everywhere except a black pixel at (0, 0).
    auto blue = [](int32_t w, int32_t h) {
        auto img = std::make_unique<RasterImage>(w, h, 24);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(0, 0, x + y == 0 ? 0 : 255));
        return img;
    };
    for (const int run : {1, 3, 8, -3}) {  // -3: three threads on the plain loops
        const int threads = run < 0 ? -run : run;
        // The thread count and vector switch are process-wide, so they are set back to the
        // defaults after the loop.
        kitops::SetRowThreads(threads);
        kitops::SetVectorUnits(run > 0);
        for (const Case& c : cases) {
            auto img = c.w == 64 ? cube() : c.w == 13 ? blue(c.w, c.h) : Random(c.w, c.h, 24, 5);
            if (c.select) Select(*img, [](int32_t x, int32_t y) { return x > 2 && x < 37 && (x + 2 * y) % 3 != 0; });
            // src keeps the pixels and the selection from before equalisation, and the expected
            // values are computed from it.
            RasterImage src(*img, true, true, true);
            int64_t counts[256] = {}, n = 0;
            for (int32_t y = 0; y < src.Height(); ++y)
                for (int32_t x = 0; x < src.Width(); ++x)
                    if (src.SelectionContainsFast(x, y)) {
                        ++counts[RasterImage::RgbToYuv(src.PixelColorAt(x, y)).rgbRed];
                        ++n;
                    }
            // first is the count at the lowest occupied level, which the rule subtracts so that
            // this level maps to 0.
            int64_t cum[256], run = 0, first = 0;
            for (int i = 0; i < 256; ++i) {
                run += counts[i];
                cum[i] = run;
                if (first == 0) first = run;
            }
            ASSERT_TRUE(HistogramEqualize(*img)) << c.what;
            int bad = 0;
            for (int32_t y = 0; y < src.Height(); ++y)
                for (int32_t x = 0; x < src.Width(); ++x) {
                    RgbQuad expect = src.PixelColorAt(x, y);
                    // When every selected pixel shares one level, n equals first and the rule
                    // would divide by 0, so such a pixel is expected unchanged.
                    if (src.SelectionContainsFast(x, y) && n != first) {
                        RgbQuad yuv = RasterImage::RgbToYuv(expect);
                        yuv.rgbRed = uint8_t((cum[yuv.rgbRed] - first) * 255 / (n - first));
                        expect = RasterImage::YuvToRgb(yuv);
                    }
                    const RgbQuad got = img->PixelColorAt(x, y);
                    // Only the first four mismatches are reported; bad still counts them all for
                    // the check below.
                    if ((got.rgbRed != expect.rgbRed || got.rgbGreen != expect.rgbGreen || got.rgbBlue != expect.rgbBlue) &&
                        ++bad < 5)
                        ADD_FAILURE() << c.what << " on " << threads << " threads at " << x << "," << y;
                }
            EXPECT_EQ(bad, 0) << c.what << " on " << threads << " threads";
        }
    }
    kitops::SetRowThreads(0);
    kitops::SetVectorUnits(true);
}
