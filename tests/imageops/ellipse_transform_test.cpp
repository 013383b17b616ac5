// The ellipse transform: the point map, the samples of known result pixels, the background
// of the corners and the long axis of a wide picture.
#include "imageops/ellipse_transform.h"

#include "image_fixtures.h"
#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using fixtures::Coordinates;

TEST(EllipseTransform, SquareToCircleMap)
{
    struct Row {
        float u, v, uOut, vOut;
    };
    // Points on an axis map to themselves; others scale by their length over their larger
    // coordinate, e.g. (3, -4) by 5 / 4 to (3.75, -5), and (28, 28) by √2 to 39.598.
    const Row rows[] = {{0, 0, 0, 0}, {0, 40, 0, 40}, {-50, 0, -50, 0}, {28, 28, 39.598f, 39.598f}, {3, -4, 3.75f, -5}};
    for (const Row& r : rows) {
        // Outputs start at -1, so a call that does not write them fails the check.
        float u = -1, v = -1;
        EXPECT_TRUE(SquareToCircleMap(r.u, r.v, u, v));
        EXPECT_NEAR(u, r.uOut, 1e-3) << r.u << "," << r.v;
        EXPECT_NEAR(v, r.vOut, 1e-3) << r.u << "," << r.v;
    }
}

TEST(EllipseTransform, KnownSamplesOfASquare)
{
    auto src = Coordinates(100, 100);
    auto out = EllipseTransformed(*src);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->PixelColorAt(50, 50), src->PixelColorAt(50, 50)) << "the centre samples itself";
    EXPECT_EQ(out->PixelColorAt(50, 90), src->PixelColorAt(50, 90)) << "straight up, inside the circle";
    // (78, 78) samples about (89.6, 89.6): between source columns and rows 89 and 90.
    const RgbQuad c = out->PixelColorAt(78, 78);
    // (78, 78) is 28 from the centre on both axes, which the map sends to 39.598, i.e. source
    // (89.6, 89.6); the tolerance of 1 allows for interpolating between 89 and 90.
    EXPECT_NEAR(c.rgbRed, 89.6, 1.0);
    EXPECT_NEAR(c.rgbGreen, 89.6, 1.0);
    // The four corners fall outside the circle and take white, the background when no transparent
    // colour is set.
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}})
        EXPECT_EQ(out->PixelColorAt(x, y), MakeRgbQuad(255, 255, 255)) << x << "," << y;
}

TEST(EllipseTransform, CornersTakeTheTransparentColourAndWideImagesKeepTheirAxis)
{
    // A 200 by 100 picture, whose long axis runs horizontally.
    auto src = Coordinates(200, 100);
    // With transparent index 0 and this colour set, the outside corners take (1, 2, 3) instead of
    // white.
    src->SetTransparentIndex(0);
    src->SetTransparentColor(MakeRgbQuad(1, 2, 3));
    auto out = EllipseTransformed(*src);
    ASSERT_TRUE(out);
    // The point (0, 50) ends the long axis and samples itself.
    EXPECT_EQ(out->PixelColorAt(0, 50), src->PixelColorAt(0, 50)) << "the long axis' left end";
    EXPECT_EQ(out->PixelColorAt(0, 0), MakeRgbQuad(1, 2, 3));
}
