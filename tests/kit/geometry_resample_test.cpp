// Resample (nearest and exact bilinear / area mean), ResampleInterpolated and QIShrink.
#include "kit/geometry.h"

#include "geometry_test_support.h"
#include "kit/row_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace geotest;

namespace {

// ---- argument rules ----------------------------------------------------------------------

TEST(Resample, ZeroOrNegativeSizeFailsWithoutAText)
{
    RasterImage img = Make24(4, 4, Distinct);
    img.Fail("earlier text");
    struct Row {
        int32_t w, h;
    } rows[] = {{0, 10}, {10, 0}, {-1, 5}, {5, -3}};
    for (const Row& row : rows) {
        for (int mode : {0, 1}) {
            EXPECT_FALSE(Resample(img, row.w, row.h, mode));
            EXPECT_STREQ(img.LastErrorText(), "earlier text");
        }
        EXPECT_FALSE(ResampleInterpolated(img, row.w, row.h, kInterpBicubic, kOverflowRepeat));
        EXPECT_STREQ(img.LastErrorText(), "earlier text");
    }
    EXPECT_EQ(img.Width(), 4);
    EXPECT_FALSE(ResampleInterpolated(img, 5, 5, 7, kOverflowRepeat));
    EXPECT_STRNE(img.LastErrorText(), "earlier text");
}

// ---- mode 1: nearest ---------------------------------------------------------------------

TEST(Resample, NearestTakesThePixelUnderTheCentre)
{
    const RasterImage src = Make24(4, 2, Distinct);
    RasterImage big(src);
    ASSERT_TRUE(Resample(big, 8, 4, 1));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(big.PixelColorAtFast(x, y), src.PixelColorAtFast(x / 2, y / 2));
    RasterImage small(src);
    ASSERT_TRUE(Resample(small, 2, 1, 1));
    // Centres 0.5 and 2.5 of the destination... in source units: columns 1 and 3, row 1.
    EXPECT_EQ(small.PixelColorAtFast(0, 0), src.PixelColorAtFast(1, 1));
    EXPECT_EQ(small.PixelColorAtFast(1, 0), src.PixelColorAtFast(3, 1));
}

TEST(Resample, NearestKeepsIndicesPaletteAndAlpha)
{
    // The icon sample: an 8-bit colour image to 256 x 256, then given an alpha plane.
    RasterImage img = MakeIndexed(32, 32, 8, [](int32_t x, int32_t y) { return uint8_t(x * 8 + y); });
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetAlphaAt(31, 31, 7);
    ASSERT_TRUE(Resample(img, 256, 256, 1));
    EXPECT_EQ(img.BitsPerPixel(), 8);
    EXPECT_EQ(img.PixelIndexAtFast(255, 0), 31 * 8);
    EXPECT_EQ(img.PixelIndexAtFast(9, 17), 1 * 8 + 2);
    EXPECT_EQ(img.AlphaAt(255, 255), 7);
    EXPECT_EQ(img.AlphaAt(0, 0), 255);
    for (int bpp : {1, 4}) {
        RasterImage p = MakeIndexed(3, 3, bpp, [&](int32_t x, int32_t y) { return uint8_t((x + y) % (bpp == 1 ? 2 : 16)); });
        ASSERT_TRUE(Resample(p, 7, 5, 1));
        EXPECT_EQ(p.BitsPerPixel(), bpp);
        EXPECT_EQ(p.PixelIndexAtFast(6, 4), (2 + 2) % (bpp == 1 ? 2 : 16));
    }
}

// ---- mode 0: exact bilinear enlargement, area mean when shrinking -----------------------

TEST(Resample, BilinearEnlargementIsTheExactIntegerForm)
{
    // Cells 0 and 10 enlarged 4 times: x / 4 and the fraction (x mod 4) / 4, truncated; the
    // last cell is repeated to the right end.
    RasterImage img = MakeGrey8(2, 1, [](int32_t x, int32_t) { return uint8_t(x * 10); });
    ASSERT_TRUE(Resample(img, 8, 4, 0));
    const uint8_t expected[8] = {0, 2, 5, 7, 10, 10, 10, 10};  // 2.5 -> 2, 7.5 -> 7
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(img.PixelIndexAtFast(x, 3), expected[x]) << x;
    EXPECT_EQ(img.BitsPerPixel(), 8);
    EXPECT_TRUE(img.HasGrayPalette());
}

TEST(Resample, ThresholdMaskEnlargementBy64)
{
    // Three cells in a row and two rows of cells, enlarged by B = 64 as the adaptive threshold
    // does: (x, y) reads the cells at (x / 64, y / 64), interpolated along x then y, truncated.
    const uint8_t cells[2][3] = {{10, 200, 45}, {99, 0, 255}};
    RasterImage img = MakeGrey8(3, 2, [&](int32_t x, int32_t y) { return cells[y][x]; });
    ASSERT_TRUE(Resample(img, 192, 128, 0));
    auto expect = [&](int32_t x, int32_t y) {
        const int32_t i = x / 64, j = y / 64, fx = x % 64, fy = y % 64;
        const int32_t i1 = std::min(i + 1, 2), j1 = std::min(j + 1, 1);
        const int64_t lo = int64_t(cells[j][i]) * (64 - fx) + int64_t(cells[j][i1]) * fx;
        const int64_t hi = int64_t(cells[j1][i]) * (64 - fx) + int64_t(cells[j1][i1]) * fx;
        return int((lo * (64 - fy) + hi * fy) / (64 * 64));
    };
    for (auto [x, y] : {std::pair{0, 0}, std::pair{37, 5}, std::pair{100, 63}, std::pair{127, 64},
                        std::pair{150, 100}, std::pair{191, 127}, std::pair{63, 31}})
        EXPECT_EQ(img.PixelIndexAtFast(x, y), expect(x, y)) << x << "," << y;
}

TEST(Resample, LargeDenominatorsStayExact)
{
    // 2 -> 4201 columns (fraction denominator 4201) and 1025 -> 1 rows (area over 1025 rows):
    // sums beyond 32 bits. All rows alike, so the row mean is the row itself and the value is
    // the column interpolation rounded half up.
    const uint8_t v0 = 3, v1 = 250;
    RasterImage img = MakeGrey8(2, 1025, [&](int32_t x, int32_t) { return x ? v1 : v0; });
    ASSERT_TRUE(Resample(img, 4201, 1, 0));
    for (int32_t x : {0, 1, 700, 2099, 2100, 2101, 4200}) {
        const int64_t f = 2 * int64_t(x) % 4201;
        const int32_t j = int32_t(2 * int64_t(x) / 4201);
        const int64_t a = j == 0 ? v0 : v1, b = v1;
        const int64_t num = a * (4201 - f) + b * f;
        EXPECT_EQ(img.PixelIndexAtFast(x, 0), (2 * num + 4201) / (2 * 4201)) << x;
    }
}

TEST(Resample, ShrinkingTakesTheRoundedAreaMean)
{
    RasterImage img = MakeGrey8(4, 1, [](int32_t x, int32_t) { return uint8_t(x == 3 ? 41 : 10 * (x + 1)); });
    ASSERT_TRUE(Resample(img, 2, 1, 0));
    EXPECT_EQ(img.PixelIndexAtFast(0, 0), 15);
    EXPECT_EQ(img.PixelIndexAtFast(1, 0), 36);  // (30 + 41) / 2 = 35.5, half up
    // The data-extraction preview: any picture to exactly 150 x 90, 24 bits.
    RasterImage preview = Make24(301, 203, Distinct);
    ASSERT_TRUE(Resample(preview, 150, 90, 0));
    EXPECT_EQ(preview.Width(), 150);
    EXPECT_EQ(preview.Height(), 90);
    EXPECT_EQ(preview.BitsPerPixel(), 24);
}

TEST(Resample, ColourPaletteImageStaysPaletted)
{
    RasterImage img = MakeIndexed(4, 4, 4, [](int32_t x, int32_t) { return uint8_t(x < 2 ? 1 : 2); });
    ASSERT_TRUE(Resample(img, 8, 8, 0));
    EXPECT_EQ(img.BitsPerPixel(), 4);
    EXPECT_EQ(img.PixelIndexAtFast(0, 0), 1);
    EXPECT_EQ(img.PixelIndexAtFast(7, 7), 2);
}

// ---- ResampleInterpolated ----------------------------------------------------------------

TEST(ResampleInterpolated, FlatAreasStayFlatForEveryKernel)
{
    const RgbQuad c = MakeRgbQuad(123, 45, 210);
    for (int m : {2, 3, 4, 5, 6, 8}) {
        for (auto [w, h] : {std::pair{13, 7}, std::pair{3, 2}, std::pair{40, 25}}) {
            RasterImage img = Make24(10, 6, [&](int32_t, int32_t) { return c; });
            ASSERT_TRUE(ResampleInterpolated(img, w, h, m, kOverflowRepeat));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) ASSERT_EQ(img.PixelColorAtFast(x, y), c) << "method " << m << " size " << w << "x" << h;
        }
    }
}

TEST(ResampleInterpolated, SameSizeIsIdentityForInterpolatingKernels)
{
    const RasterImage src = Make24(7, 5, Distinct);
    for (int m : {2, 4, 6, 8}) {
        RasterImage img(src);
        ASSERT_TRUE(ResampleInterpolated(img, 7, 5, m, kOverflowRepeat));
        EXPECT_TRUE(SamePicture(img, src)) << "method " << m;
    }
}

TEST(ResampleInterpolated, AveragingRemovesStripesThatPointSamplingKeeps)
{
    // Columns alternate black and white. A reduction by 3 puts every destination centre on a
    // whole source column (3x + 1): without averaging the kernel sees that column alone and the
    // stripes survive as pure black or white; with averaging five columns mix into mid grey.
    const RasterImage src = MakeGrey8(45, 4, [](int32_t x, int32_t) { return uint8_t(x % 2 ? 255 : 0); });
    RasterImage avg(src), point(src);
    ASSERT_TRUE(ResampleInterpolated(avg, 15, 4, kInterpBilinear, kOverflowRepeat, nullptr, false));
    ASSERT_TRUE(ResampleInterpolated(point, 15, 4, kInterpBilinear, kOverflowRepeat, nullptr, true));
    for (int32_t x = 1; x < 14; ++x) {
        const int p = point.PixelIndexAtFast(x, 1);
        EXPECT_TRUE(p == 0 || p == 255) << x << ": " << p;
        // Weights 1/9, 2/9, 3/9, 2/9, 1/9 over the columns: 5/9 or 4/9 of them white.
        EXPECT_NEAR(avg.PixelIndexAtFast(x, 1), 128, 16) << x;  // 141.7 or 113.3
    }
}

TEST(ResampleInterpolated, BackgroundOverflowReachesTheEdges)
{
    RasterImage black = Make24(4, 4, [](int32_t, int32_t) { return MakeRgbQuad(0, 0, 0); });
    RasterImage repeat(black);
    ASSERT_TRUE(ResampleInterpolated(black, 8, 8, kInterpBicubic, kOverflowBackground));
    ASSERT_TRUE(ResampleInterpolated(repeat, 8, 8, kInterpBicubic, kOverflowRepeat));
    EXPECT_GT(black.PixelColorAtFast(0, 0).rgbRed, 0);   // white pulled in from outside
    EXPECT_EQ(repeat.PixelColorAtFast(0, 0).rgbRed, 0);
    EXPECT_EQ(black.PixelColorAtFast(4, 4).rgbRed, 0);
}

TEST(ResampleInterpolated, PaletteAndGreyImagesKeepTheirDepth)
{
    RasterImage grey = MakeGrey8(9, 9, [](int32_t x, int32_t y) { return uint8_t(x * 20 + y); });
    ASSERT_TRUE(ResampleInterpolated(grey, 5, 5, kInterpLanczos, kOverflowRepeat));
    EXPECT_EQ(grey.BitsPerPixel(), 8);
    EXPECT_TRUE(grey.HasGrayPalette());
    RasterImage pal = MakeIndexed(9, 9, 4, [](int32_t x, int32_t) { return uint8_t(x % 3); });
    const RasterImage before(pal);
    ASSERT_TRUE(ResampleInterpolated(pal, 17, 4, kInterpHermite, kOverflowRepeat));
    EXPECT_EQ(pal.BitsPerPixel(), 4);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(pal.PaletteEntry(i), before.PaletteEntry(i));
}

TEST(ResampleInterpolated, GreyImageMatchesTheSameGreyInColour)
{
    // One channel runs the plain loops, three channels the vector path; the levels must agree,
    // including at the right end of the last row where the vector reads must stop early.
    auto level = [](int32_t x, int32_t y) { return uint8_t((x * 29 + y * 17 + (x * y) % 11) & 0xFF); };
    for (auto [w, h] : {std::pair{4, 3}, std::pair{21, 13}}) {  // 4 * 3 bytes: rows without padding
        const RasterImage grey = MakeGrey8(w, h, level);
        const RasterImage colour = Make24(w, h, [&](int32_t x, int32_t y) {
            const uint8_t v = level(x, y);
            return MakeRgbQuad(v, v, v);
        });
        for (int m : {2, 3, 4, 5, 6, 8}) {
            for (auto [nw, nh] : {std::pair{w * 3 + 1, h * 2}, std::pair{w / 2 + 1, h / 2 + 1}}) {
                RasterImage g(grey), c(colour);
                ASSERT_TRUE(ResampleInterpolated(g, nw, nh, m, kOverflowMirror));
                ASSERT_TRUE(ResampleInterpolated(c, nw, nh, m, kOverflowMirror));
                for (int32_t y = 0; y < nh; ++y)
                    for (int32_t x = 0; x < nw; ++x)
                        ASSERT_EQ(g.PixelIndexAtFast(x, y), c.PixelColorAtFast(x, y).rgbRed)
                            << "method " << m << " " << nw << "x" << nh << " at " << x << "," << y;
            }
        }
    }
}

TEST(ResampleInterpolated, ThreadCountDoesNotChangeTheResult)
{
    const RasterImage src = Make24(640, 480, [](int32_t x, int32_t y) {
        return MakeRgbQuad(uint8_t(x * 7 + y), uint8_t((x * y) >> 3), uint8_t(y * 3));
    });
    for (auto [w, h] : {std::pair{301, 207}, std::pair{1000, 700}}) {
        RasterImage one(src), many(src);
        SetGeometryThreads(1);
        ASSERT_TRUE(ResampleInterpolated(one, w, h, kInterpLanczos, kOverflowRepeat));
        SetGeometryThreads(5);
        ASSERT_TRUE(ResampleInterpolated(many, w, h, kInterpLanczos, kOverflowRepeat));
        SetGeometryThreads(0);
        EXPECT_TRUE(SamePicture(one, many)) << w << "x" << h;
    }
}

TEST(ResampleInterpolated, SelectionAndAlphaComeAlong)
{
    RasterImage img = Make24(10, 10, Distinct);
    ASSERT_TRUE(img.SelectionAllocate());
    ASSERT_TRUE(img.SelectionFillRect(0, 0, 4, 9, 255));  // left half
    ASSERT_TRUE(img.AlphaAllocate());
    ASSERT_TRUE(ResampleInterpolated(img, 20, 20, kInterpBicubic, kOverflowRepeat));
    ASSERT_TRUE(img.HasSelection());
    ASSERT_TRUE(img.HasAlpha());
    EXPECT_EQ((img.SelectionBounds()), (SelectionBox{0, 20, 10, 0}));
    EXPECT_EQ(img.AlphaAt(19, 19), 255);
}

// ---- QIShrink ----------------------------------------------------------------------------

TEST(QIShrink, ExactMeans)
{
    struct Row {
        const char* what;
        int32_t w, h;
        std::vector<uint8_t> in;  // rows from the bottom
        int32_t nw, nh;
        std::vector<uint8_t> out;
    } rows[] = {
        {"2x2 blocks", 4, 2, {10, 20, 30, 40, 50, 60, 70, 81}, 2, 1, {35, 55}},  // (10+20+50+60)/4, (30+40+70+81)/4=55.25
        {"thirds: pixel 1 is shared", 3, 1, {30, 60, 90}, 2, 1, {40, 80}},
        {"rounds half up", 2, 1, {0, 1}, 1, 1, {1}},
        {"same size copies", 2, 1, {7, 9}, 2, 1, {7, 9}},
    };
    for (const Row& row : rows) {
        RasterImage img = MakeGrey8(row.w, row.h, [&](int32_t x, int32_t y) { return row.in[size_t(y * row.w + x)]; });
        ASSERT_TRUE(QIShrink(img, row.nw, row.nh)) << row.what;
        for (int32_t y = 0; y < row.nh; ++y)
            for (int32_t x = 0; x < row.nw; ++x)
                EXPECT_EQ(img.PixelIndexAtFast(x, y), row.out[size_t(y * row.nw + x)]) << row.what << " " << x << "," << y;
    }
}

// The area mean read literally: destination (i, j) covers [i * w, (i + 1) * w) x [j * h,
// (j + 1) * h) in units of 1 / nw and 1 / nh source pixels; each source sample weighs its
// overlap, and the mean is rounded half up. Integer ratios (every column the same number of
// taps), uneven ones, one-pixel results, widths around the vector steps and a tall axis whose
// row sums need more than 16 bits, grey and 24-bit, on one thread and several.
TEST(QIShrink, MatchesTheAreaMeanOnOddSizes)
{
    struct Row {
        const char* what;
        int32_t w, h, nw, nh;
    } rows[] = {
        {"quarter, 16 columns", 64, 8, 16, 2},   {"quarter, one row", 100, 3, 25, 1},  {"thirds", 99, 9, 33, 3},
        {"sevenths, rows kept", 203, 7, 29, 7},  {"eighths", 80, 2, 10, 1},           {"ninths", 90, 1, 10, 1},
        {"uneven", 50, 50, 7, 6},                {"to one pixel", 37, 5, 1, 1},        {"one pixel", 1, 1, 1, 1},
        {"tall, wide row sums", 40, 300, 10, 1}, {"odd width", 131, 12, 43, 5},
    };
    auto overlap = [](int64_t i, int64_t k, int64_t src, int64_t dst) {
        return std::max<int64_t>(0, std::min((i + 1) * src, (k + 1) * dst) - std::max(i * src, k * dst));
    };
    for (const int run : {1, 3, -3}) {  // -3: three threads on the plain loops
        const int threads = run < 0 ? -run : run;
        SetGeometryThreads(threads);
        kitops::SetVectorUnits(run > 0);
        for (const Row& row : rows)
            for (const int bpp : {8, 24}) {
                auto level = [](int32_t x, int32_t y, int c) { return uint8_t((x * 37 + y * 101 + c * 59 + x * y) % 256); };
                RasterImage img = bpp == 8 ? MakeGrey8(row.w, row.h, [&](int32_t x, int32_t y) { return level(x, y, 0); })
                                           : Make24(row.w, row.h, [&](int32_t x, int32_t y) {
                                                 return MakeRgbQuad(level(x, y, 2), level(x, y, 1), level(x, y, 0));
                                             });
                ASSERT_TRUE(QIShrink(img, row.nw, row.nh)) << row.what;
                const int64_t denom = int64_t(row.w) * row.h;
                int bad = 0;
                for (int32_t j = 0; j < row.nh; ++j)
                    for (int32_t i = 0; i < row.nw; ++i)
                        for (int c = 0; c < bpp / 8; ++c) {
                            int64_t sum = 0;
                            for (int32_t y = 0; y < row.h; ++y)
                                for (int32_t x = 0; x < row.w; ++x)
                                    sum += overlap(i, x, row.w, row.nw) * overlap(j, y, row.h, row.nh) * level(x, y, c);
                            const int64_t expect = (2 * sum + denom) / (2 * denom);
                            const int got = img.Row(j)[size_t(i) * size_t(bpp / 8) + size_t(c)];
                            if (got != expect && ++bad < 5)
                                ADD_FAILURE() << row.what << ", " << bpp << " bits, " << threads << " threads at " << i
                                              << "," << j << " channel " << c << ": " << got << " not " << expect;
                        }
                EXPECT_EQ(bad, 0) << row.what << ", " << bpp << " bits, " << threads << " threads";
            }
    }
    SetGeometryThreads(0);
    kitops::SetVectorUnits(true);
}

TEST(QIShrink, RefusesToEnlarge)
{
    RasterImage img = Make24(10, 10, Distinct);
    EXPECT_FALSE(QIShrink(img, 11, 5));
    EXPECT_STREQ(img.LastErrorText(), "QIShrink can't enlarge image");
    EXPECT_FALSE(QIShrink(img, 5, 11));
    EXPECT_STREQ(img.LastErrorText(), "QIShrink can't enlarge image");
    EXPECT_EQ(img.Width(), 10);
}

TEST(QIShrink, DepthKeptOrForcedTo24)
{
    RasterImage keep = MakeIndexed(8, 8, 8, [](int32_t x, int32_t) { return uint8_t(x); });
    RasterImage force(keep);
    ASSERT_TRUE(QIShrink(keep, 4, 4, nullptr, false));
    ASSERT_TRUE(QIShrink(force, 4, 4, nullptr, true));
    EXPECT_EQ(keep.BitsPerPixel(), 8);
    EXPECT_EQ(force.BitsPerPixel(), 24);
    EXPECT_EQ(force.PaletteColorCount(), 0u);
    RasterImage dest;
    RasterImage src = Make24(8, 8, Distinct);
    ASSERT_TRUE(QIShrink(src, 2, 2, &dest));
    EXPECT_EQ(src.Width(), 8);
    EXPECT_EQ(dest.Width(), 2);
}

TEST(Resample, BilinearModeCarriesAlphaSelectionAndFrames)
{
    RasterImage img = Make24(4, 2, Distinct);
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetAlphaAt(3, 1, 0);
    ASSERT_TRUE(img.SelectionAllocate());
    ASSERT_TRUE(img.SelectionFillRect(3, 1, 3, 1, 255));
    img.FrameAdd(std::make_unique<RasterImage>(2, 2, 24));
    ASSERT_TRUE(Resample(img, 8, 4, 0));
    EXPECT_EQ(img.AlphaAt(7, 3), 0);      // the last cell is repeated to the ends
    EXPECT_EQ(img.AlphaAt(5, 3), 127);    // halfway between 255 and 0, truncated
    EXPECT_EQ(img.AlphaAt(0, 0), 255);
    EXPECT_EQ((img.SelectionBounds()), (SelectionBox{6, 4, 8, 2}));
    EXPECT_EQ(img.FrameArraySize(), 1u);
}

TEST(Resample, AbortLeavesTheImage)
{
    const RasterImage src = Make24(50, 40, Distinct);
    RasterImage img(src);
    img.SetAbortFlag(1);
    EXPECT_FALSE(Resample(img, 25, 20, 0));
    EXPECT_FALSE(Resample(img, 100, 80, 1));
    EXPECT_FALSE(ResampleInterpolated(img, 60, 60, kInterpLanczos, kOverflowRepeat));
    EXPECT_FALSE(QIShrink(img, 10, 10));
    img.SetAbortFlag(0);
    EXPECT_TRUE(SamePicture(img, src));
}

}  // namespace
