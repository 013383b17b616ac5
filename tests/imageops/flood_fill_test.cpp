// Tests of imageops/flood_fill: regions by tolerance and selection, the three depth paths,
// the blends, the lone start pixel and the selection the fill can make.
#include "imageops/flood_fill.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

const RgbQuad kWhite = MakeRgbQuad(255, 255, 255);

}  // namespace

TEST(FloodFill, RegionsOfTrueColourPictures)
{
    // Start points are (x, row from the bottom); the pictures are drawn top row first.
    const Rows picture = {{0x102030, 0x102030, 0xFF0000}, {0x0F2131, 0xFF0000, 0x102030}, {0x102030, 0x132030, 0x102030}};
    struct Case {
        const char* what;
        int32_t x, y;
        uint8_t tolerance, opacity;
        Rows expect;
    } cases[] = {
        {"tolerance 255, opacity 255: the whole picture", 2, 0, 255, 255,
         {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}},
        {"tolerance 0: only exact, 4-connected (the diagonal right pixel is not reached)", 0, 2, 0, 255,
         {{0xFFFFFF, 0xFFFFFF, 0xFF0000}, {0x0F2131, 0xFF0000, 0x102030}, {0x102030, 0x132030, 0x102030}}},
        {"tolerance 1: one step per channel", 0, 2, 1, 255,
         {{0xFFFFFF, 0xFFFFFF, 0xFF0000}, {0xFFFFFF, 0xFF0000, 0x102030}, {0xFFFFFF, 0x132030, 0x102030}}},
        {"tolerance 3 reaches the 0x13 red too, and around to the right", 0, 2, 3, 255,
         {{0xFFFFFF, 0xFFFFFF, 0xFF0000}, {0xFFFFFF, 0xFF0000, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}},
        {"opacity 128: (fill * 128 + old * 127) >> 8", 2, 2, 0, 128,
         {{0x102030, 0x102030, 0xFF0000}, {0x0F2131, 0xFF0000, 0x102030}, {0x102030, 0x132030, 0x102030}}},
        {"opacity 0 paints nothing", 0, 2, 255, 0, picture},
        {"a start outside the picture", 3, 0, 255, 255, picture},
        {"a start below the picture", 0, -1, 255, 255, picture},
    };
    // Expected blend for the opacity row: red pixel at (2, 2) alone: (255*128 + 255*127) >> 8 = 254,
    // (255 * 128 + 0) >> 8 = 127 for green and blue.
    cases[4].expect[0][2] = 0xFE7F7F;
    for (const Case& c : cases) {
        auto img = Rgb24(picture);
        ASSERT_TRUE(FloodFill(*img, c.x, c.y, kWhite, c.tolerance, c.opacity, false, 255)) << c.what;
        EXPECT_EQ(Grid24(*img), c.expect) << c.what;
        EXPECT_FALSE(img->HasSelection()) << c.what;
    }

    // White over white at 128 gives 254 (the blend divides by 256).
    auto white = Rgb24({{0xFFFFFF, 0xFFFFFF}});
    ASSERT_TRUE(FloodFill(*white, 0, 0, kWhite, 0, 128, false, 255));
    EXPECT_EQ(Grid24(*white), (Rows{{0xFEFEFE, 0xFEFEFE}}));

    RasterImage empty;
    EXPECT_FALSE(FloodFill(empty, 0, 0, kWhite, 255, 255, false, 255));
}

TEST(FloodFill, SelectionLimitsAndMakesTheRegion)
{
    const Rows picture = {{0x000000, 0x000000, 0x000000}, {0x000000, 0x000000, 0x000000}};
    // The left column and the bottom-right pixel are selected; the two parts do not touch.
    auto select = [](RasterImage& img) {
        ASSERT_TRUE(img.SelectionAllocate());
        img.SelectionSetPixel(0, 0, 255);
        img.SelectionSetPixel(0, 1, 255);
        img.SelectionSetPixel(2, 0, 200);
        img.SelectionRecomputeBounds();
    };
    {
        auto img = Rgb24(picture);
        select(*img);
        ASSERT_TRUE(FloodFill(*img, 0, 0, kWhite, 255, 255, false, 255));
        EXPECT_EQ(Grid24(*img), (Rows{{0xFFFFFF, 0, 0}, {0xFFFFFF, 0, 0}}));
    }
    {
        auto img = Rgb24(picture);
        select(*img);
        ASSERT_TRUE(FloodFill(*img, 1, 0, kWhite, 255, 255, true, 7));
        EXPECT_EQ(Grid24(*img), picture) << "an unselected start changes nothing";
        EXPECT_EQ(GridSelection(*img), (Rows{{255, 0, 0}, {255, 0, 200}}));
    }
    {
        // The filled pixels take the level; the rest of the plane stays.
        auto img = Rgb24(picture);
        select(*img);
        ASSERT_TRUE(FloodFill(*img, 0, 1, kWhite, 255, 255, true, 9));
        EXPECT_EQ(GridSelection(*img), (Rows{{9, 0, 0}, {9, 0, 200}}));
        EXPECT_EQ(img->SelectionBounds(), (SelectionBox{0, 2, 3, 0}));
    }
    {
        // Level 0 deselects the region; the box shrinks to what is left.
        auto img = Rgb24(picture);
        select(*img);
        ASSERT_TRUE(FloodFill(*img, 0, 1, kWhite, 255, 255, true, 0));
        EXPECT_EQ(GridSelection(*img), (Rows{{0, 0, 0}, {0, 0, 200}}));
        EXPECT_EQ(img->SelectionBounds(), (SelectionBox{2, 1, 3, 0}));
    }
    {
        // Without a selection: opacity 0 paints nothing, and the region becomes the selection.
        auto img = Rgb24({{0x000000, 0xFFFFFF, 0x000000}, {0x000000, 0x000000, 0xFFFFFF}});
        ASSERT_TRUE(FloodFill(*img, 0, 0, kWhite, 0, 0, true, 255));
        EXPECT_EQ(Grid24(*img), (Rows{{0x000000, 0xFFFFFF, 0x000000}, {0x000000, 0x000000, 0xFFFFFF}}));
        EXPECT_EQ(GridSelection(*img), (Rows{{255, 0, 0}, {255, 255, 0}}));
        EXPECT_EQ(img->SelectionBounds(), (SelectionBox{0, 2, 2, 0}));
    }
}

TEST(FloodFill, PaletteAndGreyPaths)
{
    const std::vector<uint32_t> colours = {0x000000, 0x0A0000, 0xFFFFFF, 0xFF0000};
    {
        // Tolerance 0 on a colour palette: exactly the start index, at 4 bits.
        auto img = Indexed(4, colours, {{1, 1, 0}, {0, 1, 1}});
        ASSERT_TRUE(FloodFill(*img, 1, 0, MakeRgbQuad(250, 0, 0), 0, 255, false, 255));
        EXPECT_EQ(img->BitsPerPixel(), 4);
        EXPECT_EQ(GridIndex(*img), (Rows{{3, 3, 0}, {0, 3, 3}}));
    }
    {
        // Tolerance 20 on a colour palette: filled at 24 bits (0 and 10 red are close) and back.
        auto img = Indexed(4, colours, {{1, 1, 3}, {0, 1, 3}});
        ASSERT_TRUE(FloodFill(*img, 0, 0, kWhite, 20, 255, false, 255));
        EXPECT_EQ(img->BitsPerPixel(), 4);
        EXPECT_EQ(Word(img->PaletteEntry(1)), 0x0A0000u);
        EXPECT_EQ(GridIndex(*img), (Rows{{2, 2, 3}, {2, 2, 3}}));
    }
    {
        // Identity grey at 8 bits: ranges and blends on the indices.
        // Fill white (index 255) at opacity 128 over 100: (127 * 100 + 255 * 128) >> 8 = 177.
        auto img = Grey8({{100, 104, 106}, {96, 95, 30}});
        ASSERT_TRUE(FloodFill(*img, 1, 0, kWhite, 5, 128, false, 255));
        EXPECT_EQ(img->BitsPerPixel(), 8);
        // Range 90..100 around the start 95: 96 -> (127 * 96 + 32640) >> 8 = 175, 95 -> 174;
        // 104, 106 and 30 stay.
        EXPECT_EQ(GridIndex(*img), (Rows{{177, 104, 106}, {175, 174, 30}}));
    }
    {
        // A start pixel with no qualifying neighbour is painted alone, through its colour.
        auto img = Grey8({{0, 200, 0}});
        ASSERT_TRUE(FloodFill(*img, 1, 0, kWhite, 10, 255, false, 255));
        EXPECT_EQ(GridIndex(*img), (Rows{{0, 255, 0}}));
        auto rgb = Rgb24({{0x000000, 0x808080}});
        ASSERT_TRUE(FloodFill(*rgb, 1, 0, MakeRgbQuad(255, 0, 0), 0, 64, false, 255));
        // (255 * 64 + 128 * 191) >> 8 = 159, (128 * 191) >> 8 = 95.
        EXPECT_EQ(Grid24(*rgb), (Rows{{0x000000, 0x9F5F5F}}));
    }
    {
        // 1-bit black and white at tolerance 0.
        auto img = Indexed(1, {0x000000, 0xFFFFFF}, {{0, 0, 1}, {1, 0, 0}});
        ASSERT_TRUE(FloodFill(*img, 1, 0, kWhite, 0, 255, false, 255));
        EXPECT_EQ(GridIndex(*img), (Rows{{1, 1, 1}, {1, 1, 1}}));
    }
}

TEST(FloodFill, LargeRegion)
{
    // A 600 x 400 picture with a one-pixel black frame line: the fill stays on its side.
    RasterImage img(600, 400, 24);
    img.FillPixels(200);
    for (int32_t y = 0; y < 400; ++y) img.SetPixelColorAt(300, y, MakeRgbQuad(0, 0, 0));
    ASSERT_TRUE(FloodFill(img, 10, 10, kWhite, 0, 255, true, 255));
    EXPECT_EQ(Word(img.PixelColorAt(299, 399)), 0xFFFFFFu);
    EXPECT_EQ(Word(img.PixelColorAt(300, 0)), 0x000000u);
    EXPECT_EQ(Word(img.PixelColorAt(301, 0)), 0xC8C8C8u);
    EXPECT_EQ(img.SelectionBounds(), (SelectionBox{0, 400, 300, 0}));
}
