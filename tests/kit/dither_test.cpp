// Dither: ten methods to black and white.
#include "kit/dither.h"

#include "geometry_test_support.h"

#include <gtest/gtest.h>

using namespace geotest;

namespace {

double WhiteRatio(const RasterImage& img, int32_t x0, int32_t x1)
{
    int64_t white = 0;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = x0; x < x1; ++x) white += img.PixelIndexAtFast(x, y);
    return double(white) / double(int64_t(x1 - x0) * img.Height());
}

// Tolerance of the white ratio on a flat 64 x 64 grey. Error diffusion drops the error that
// would leave the picture at its right and bottom edges (about 1 % of the pixels' worth at the
// lightest and darkest levels); ordered dithers are off by at most half of one of their levels.
struct Method {
    int number;
    const char* name;
    double tolerance;
};
const Method kMethods[] = {
    {kDitherFloydSteinberg, "Floyd-Steinberg", 0.015},
    {kDitherOrdered, "clustered-dot ordered", 0.032},  // 16 levels: half a step
    {kDitherBurkes, "Burkes", 0.015},
    {kDitherStucki, "Stucki", 0.015},
    {kDitherJarvisJudiceNinke, "Jarvis-Judice-Ninke", 0.015},
    {kDitherSierra, "Sierra", 0.015},
    {kDitherStevensonArce, "Stevenson-Arce", 0.02},
    {kDitherBayer4, "Bayer 4", 0.032},
    {kDitherBayer8, "Bayer 8", 0.008},
    {kDitherBayer16, "Bayer 16", 0.002},
};

TEST(Dither, FlatGreyGivesTheRatioOfWhiteItAsksFor)
{
    for (const Method& m : kMethods) {
        for (int grey : {0, 20, 64, 100, 128, 191, 240, 255}) {
            RasterImage img = MakeGrey8(64, 64, [&](int32_t, int32_t) { return uint8_t(grey); });
            ASSERT_TRUE(Dither(img, m.number)) << m.name;
            ASSERT_EQ(img.BitsPerPixel(), 1);
            const double ratio = WhiteRatio(img, 0, 64);
            if (grey == 0 || grey == 255)
                EXPECT_EQ(ratio, grey / 255.0) << m.name << " grey " << grey;
            else
                EXPECT_NEAR(ratio, grey / 255.0, m.tolerance) << m.name << " grey " << grey;
        }
    }
}

TEST(Dither, GreyRampFollowsTheLevels)
{
    // Column x has grey x; bands of 32 columns whiten as their mean level asks.
    for (const Method& m : kMethods) {
        RasterImage img = MakeGrey8(256, 64, [](int32_t x, int32_t) { return uint8_t(x); });
        ASSERT_TRUE(Dither(img, m.number)) << m.name;
        for (int32_t band = 0; band < 8; ++band) {
            const double mean = (band * 32 + 15.5) / 255.0;
            EXPECT_NEAR(WhiteRatio(img, band * 32, band * 32 + 32), mean, 0.04) << m.name << " band " << band;
        }
    }
}

TEST(Dither, ResultIsBlackAndWhiteWithPlanesAndRecord)
{
    RasterImage img = Make24(9, 5, Distinct);
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetAlphaAt(2, 2, 3);
    ASSERT_TRUE(img.SelectionAllocate());
    ASSERT_TRUE(img.SelectionFillRect(1, 1, 2, 2, 255));
    img.SetResolutionX(300);
    ASSERT_TRUE(Dither(img, kDitherFloydSteinberg));
    EXPECT_EQ(img.BitsPerPixel(), 1);
    EXPECT_EQ(img.PaletteEntry(0), MakeRgbQuad(0, 0, 0));
    EXPECT_EQ(img.PaletteEntry(1), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(img.AlphaAt(2, 2), 3);
    EXPECT_EQ((img.SelectionBounds()), (SelectionBox{1, 3, 3, 1}));
    EXPECT_EQ(img.ResolutionX(), 300);
}

TEST(Dither, PaletteImagesGoThroughTheirGreyLevels)
{
    // Entry 0 white, entry 1 black in a 4-bit image: the result inverts the indices.
    RasterImage img(6, 2, 4);
    img.SetPaletteEntry(0, 255, 255, 255);
    img.SetPaletteEntry(1, 0, 0, 0);
    for (int32_t x = 0; x < 6; ++x) img.SetPixelIndexFast(x, 0, uint8_t(x % 2));
    for (int m = 0; m <= 9; ++m) {
        RasterImage got(img);
        ASSERT_TRUE(Dither(got, m));
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(got.PixelIndexAtFast(x, 0), 1 - x % 2) << m;
    }
}

TEST(Dither, OneBitImagesAndBadMethods)
{
    RasterImage one(5, 5, 1);
    one.SetPaletteEntry(0, 10, 200, 30);
    ASSERT_TRUE(Dither(one, kDitherBayer8));
    EXPECT_EQ(one.PaletteEntry(0), MakeRgbQuad(10, 200, 30));
    RasterImage img = Make24(3, 3, Distinct);
    EXPECT_FALSE(Dither(img, 10));
    EXPECT_STRNE(img.LastErrorText(), "");
    EXPECT_EQ(img.BitsPerPixel(), 24);
    img.SetAbortFlag(1);
    EXPECT_FALSE(Dither(img, kDitherStucki));
    EXPECT_FALSE(Dither(img, kDitherBayer4));
    EXPECT_EQ(img.BitsPerPixel(), 24);
}

}  // namespace
