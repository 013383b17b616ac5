// Skew, ExpandCanvas and CropRotated.
#include "kit/geometry.h"

#include "geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geotest;

namespace {

const RgbQuad kWhite = MakeRgbQuad(255, 255, 255);

// ---- Skew --------------------------------------------------------------------------------

TEST(Skew, WholePixelShearMovesRows)
{
    // Slope x 1 about pivot row 0: row y takes the source pixel y columns to its right.
    const RasterImage src = Make24(5, 3, Distinct);
    for (bool interpolate : {true, false}) {
        RasterImage img(src);
        ASSERT_TRUE(Skew(img, 1.0f, 0.0f, 0, 0, interpolate));
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                const RgbQuad expected = x + y < 5 ? src.PixelColorAtFast(x + y, y) : kWhite;
                EXPECT_EQ(img.PixelColorAtFast(x, y), expected) << x << "," << y << " interpolate " << interpolate;
            }
        }
    }
}

TEST(Skew, PivotRowStaysAndTruncationIsTowardZero)
{
    const RasterImage src = Make24(4, 3, Distinct);
    RasterImage img(src);
    // Slope x 0.5 about row 1: row 0 reads x - 0.5, row 2 reads x + 0.5; truncated toward zero,
    // so x = 0 of row 0 reads column 0 (not the background), and row 2 reads column x.
    ASSERT_TRUE(Skew(img, 0.5f, 0.0f, 0, 1, false));
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(img.PixelColorAtFast(x, 1), src.PixelColorAtFast(x, 1));
        EXPECT_EQ(img.PixelColorAtFast(x, 0), src.PixelColorAtFast(x == 0 ? 0 : x - 1, 0)) << x;
        EXPECT_EQ(img.PixelColorAtFast(x, 2), src.PixelColorAtFast(x, 2)) << x;
    }
    // Vertical slope about column 0 moves columns up and down; column 0 stays.
    RasterImage v(src);
    ASSERT_TRUE(Skew(v, 0.0f, 1.0f, 0, 0, false));
    EXPECT_EQ(v.PixelColorAtFast(0, 2), src.PixelColorAtFast(0, 2));
    EXPECT_EQ(v.PixelColorAtFast(1, 0), src.PixelColorAtFast(1, 1));
    EXPECT_EQ(v.PixelColorAtFast(3, 1), kWhite);
}

TEST(Skew, OnlySelectedPixelsChange)
{
    const RasterImage src = Make24(6, 4, Distinct);
    RasterImage img(src);
    ASSERT_TRUE(img.SelectionAllocate());
    ASSERT_TRUE(img.SelectionFillRect(1, 1, 2, 2, 255));
    ASSERT_TRUE(Skew(img, 1.0f, 0.0f, 0, 0, false));
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool selected = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            const RgbQuad expected = selected ? src.PixelColorAtFast(x + y, y) : src.PixelColorAtFast(x, y);
            EXPECT_EQ(img.PixelColorAtFast(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Skew, PaletteBackgroundIsTheTransparentIndex)
{
    RasterImage img = MakeIndexed(4, 2, 4, [](int32_t, int32_t) { return uint8_t(6); });
    img.SetPaletteEntry(2, 9, 9, 9);
    img.SetPaletteEntry(5, 9, 9, 9);
    img.SetTransparentIndex(5);
    for (bool interpolate : {true, false}) {
        RasterImage got(img);
        ASSERT_TRUE(Skew(got, 2.0f, 0.0f, 0, 0, interpolate));
        EXPECT_EQ(got.BitsPerPixel(), 4);
        EXPECT_EQ(got.PixelIndexAtFast(0, 0), 6);
        EXPECT_EQ(got.PixelIndexAtFast(3, 1), 5) << "interpolate " << interpolate;
    }
}

TEST(Skew, AbortLeavesTheImage)
{
    const RasterImage src = Make24(6, 4, Distinct);
    RasterImage img(src);
    img.SetAbortFlag(1);
    EXPECT_FALSE(Skew(img, 0.3f, 0.2f, 1, 1, true));
    img.SetAbortFlag(0);
    EXPECT_TRUE(SamePicture(img, src));
}

// ---- ExpandCanvas ------------------------------------------------------------------------

TEST(ExpandCanvas, PlacesThePictureAsSeenOnScreen)
{
    const RgbQuad fill = MakeRgbQuad(1, 2, 3);
    const RasterImage src = Make24(2, 2, Distinct);
    RasterImage img(src);
    ASSERT_TRUE(ExpandCanvas(img, 1, 2, 3, 4, fill));
    ASSERT_EQ(img.Width(), 6);
    ASSERT_EQ(img.Height(), 8);
    // Left 1 column; top 2 rows on screen, so the bottom margin of 4 rows comes first in kit rows.
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 4 && y < 6;
            EXPECT_EQ(img.PixelColorAtFast(x, y), inside ? src.PixelColorAtFast(x - 1, y - 4) : fill) << x << "," << y;
        }
    }
}

TEST(ExpandCanvas, PaletteFillIsTheNearestEntryAtEveryDepth)
{
    for (int bpp : {1, 4, 8}) {
        RasterImage img = MakeIndexed(5, 3, bpp, [](int32_t x, int32_t) { return uint8_t(x % 2); });
        const RgbQuad entry1 = img.PaletteEntry(1);
        const RgbQuad nearEntry1 = MakeRgbQuad(uint8_t(entry1.rgbRed + 1), entry1.rgbGreen, entry1.rgbBlue);
        ASSERT_TRUE(ExpandCanvas(img, 3, 1, 2, 0, nearEntry1));
        ASSERT_EQ(img.Width(), 10);
        ASSERT_EQ(img.Height(), 4);
        EXPECT_EQ(img.BitsPerPixel(), bpp);
        EXPECT_EQ(img.PixelIndexAtFast(0, 0), 1) << bpp;
        EXPECT_EQ(img.PixelIndexAtFast(9, 3), 1) << bpp;
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(img.PixelIndexAtFast(3 + x, 1), x % 2) << bpp << " " << x;
    }
}

TEST(ExpandCanvas, PlanesComeAlongAndMarginsTakeTheFillAlpha)
{
    RasterImage img = Make24(3, 2, Distinct);
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetAlphaAt(0, 0, 77);
    ASSERT_TRUE(img.SelectionAllocate());
    ASSERT_TRUE(img.SelectionFillRect(0, 0, 0, 0, 255));
    RgbQuad fill = MakeRgbQuad(0, 0, 0);
    fill.rgbReserved = 9;
    ASSERT_TRUE(ExpandCanvas(img, 2, 0, 0, 1, fill));
    EXPECT_EQ(img.AlphaAt(2, 1), 77);
    EXPECT_EQ(img.AlphaAt(0, 0), 9);
    EXPECT_EQ(img.AlphaAt(4, 2), 255);
    EXPECT_EQ(img.SelectionAt(2, 1), 255);
    EXPECT_EQ(img.SelectionAt(0, 0), 0);
    EXPECT_EQ((img.SelectionBounds()), (SelectionBox{2, 2, 3, 1}));
}

TEST(ExpandCanvas, IntoDestinationLeavesTheSource)
{
    const RasterImage src = Make24(3, 2, Distinct);
    RasterImage img(src), dest;
    ASSERT_TRUE(ExpandCanvas(img, 1, 1, 1, 1, kWhite, &dest));
    EXPECT_TRUE(SamePicture(img, src));
    EXPECT_EQ(dest.Width(), 5);
    EXPECT_EQ(dest.Height(), 4);
    EXPECT_EQ(dest.PixelColorAtFast(1, 1), src.PixelColorAtFast(0, 0));
}

TEST(ExpandCanvas, NegativeMarginFailsWithoutAText)
{
    RasterImage img = Make24(3, 2, Distinct);
    img.Fail("earlier");
    EXPECT_FALSE(ExpandCanvas(img, -1, 0, 0, 0, kWhite));
    EXPECT_FALSE(ExpandCanvas(img, 0, 0, 0, -5, kWhite));
    EXPECT_STREQ(img.LastErrorText(), "earlier");
    EXPECT_EQ(img.Width(), 3);
    EXPECT_TRUE(ExpandCanvas(img, 0, 0, 0, 0, kWhite));
    EXPECT_EQ(img.Width(), 3);
}

// ---- CropRotated -------------------------------------------------------------------------

TEST(CropRotated, BelowTheThresholdItIsTheCrop)
{
    const RasterImage src = Make24(12, 9, Distinct);
    for (float angle : {0.0f, 0.0001f, -0.00019f}) {
        RasterImage a(src), b(src);
        ASSERT_TRUE(CropRotated(a, 2, 3, 5, 4, angle));
        ASSERT_TRUE(b.Crop(2, 3, 7, 7));
        EXPECT_TRUE(SamePicture(a, b)) << angle;
    }
}

TEST(CropRotated, QuarterTurnedRectangleIsStraightened)
{
    // On screen the first side runs straight down from the corner (angle pi/2) and the second
    // to the left: result pixel (u, v from the top) is screen point (x - v, y + u).
    const RasterImage src = Make24(10, 8, Distinct);
    RasterImage img(src);
    const int32_t x = 6, y = 1, w = 5, h = 3;
    ASSERT_TRUE(CropRotated(img, x, y, w, h, float(3.14159265358979323846 / 2)));
    ASSERT_EQ(img.Width(), w);
    ASSERT_EQ(img.Height(), h);
    for (int32_t v = 0; v < h; ++v) {
        for (int32_t u = 0; u < w; ++u) {
            const int32_t sx = x - v, sy = y + u;  // screen
            EXPECT_EQ(img.PixelColorAtFast(u, h - 1 - v), src.PixelColorAtFast(sx, 8 - 1 - sy)) << u << "," << v;
        }
    }
}

TEST(CropRotated, PaletteImageKeepsDepthAndSelectionIsCutToo)
{
    // A quarter-turned cut of an image whose pixels are index x % 4: the cut's columns run down
    // the source, so each cut row holds one source column.
    RasterImage img = MakeIndexed(10, 8, 4, [](int32_t x, int32_t) { return uint8_t(x % 4); });
    ASSERT_TRUE(img.SelectionAllocate());
    ASSERT_TRUE(img.SelectionFillRect(6, 0, 6, 7, 255));  // column 6 only
    ASSERT_TRUE(CropRotated(img, 6, 1, 5, 3, float(3.14159265358979323846 / 2)));
    EXPECT_EQ(img.BitsPerPixel(), 4);
    // Cut row v (from the top) is source column 6 - v.
    for (int32_t v = 0; v < 3; ++v)
        for (int32_t u = 0; u < 5; ++u) EXPECT_EQ(img.PixelIndexAtFast(u, 2 - v), (6 - v) % 4) << u << "," << v;
    EXPECT_EQ((img.SelectionBounds()), (SelectionBox{0, 3, 5, 2}));
}

TEST(CropRotated, RectangleLeavingThePictureCropsNothing)
{
    const RasterImage src = Make24(10, 8, Distinct);
    RasterImage img(src);
    EXPECT_FALSE(CropRotated(img, 0, 0, 6, 4, 0.5f));  // the second side leaves the left edge
    EXPECT_STRNE(img.LastErrorText(), "");
    EXPECT_TRUE(SamePicture(img, src));
    EXPECT_TRUE(CropRotated(img, 1, 1, 4, 3, 0.3f));
    EXPECT_EQ(img.Width(), 4);
}

}  // namespace
