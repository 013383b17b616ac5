// Tests of imageops/threshold: the 1-bit results of ThresholdLevel and ThresholdByMask, the
// recolouring, MeanGray, the criteria of OptimalThreshold, AdaptiveThreshold against the kit's
// bilinear enlargement and crop, and the error texts.
#include "imageops/threshold.h"

#include "image_fixtures.h"
#include "kit/geometry.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

TEST(Threshold, OneBitPassesThrough)
{
    auto make = [] { return Indexed(1, {0x000000, 0xFFFFFF}, {{0, 1, 0}}); };
    auto a = make();
    EXPECT_TRUE(ThresholdLevel(*a, 0));
    EXPECT_EQ(GridIndex(*a), (Rows{{0, 1, 0}}));
    auto b = make();
    EXPECT_TRUE(ThresholdByMask(*b, nullptr));
    EXPECT_EQ(GridIndex(*b), (Rows{{0, 1, 0}}));
    auto c = make();
    EXPECT_TRUE(ThresholdRecolor(*c, 255, false, MakeRgbQuad(255, 0, 0), false));
    EXPECT_EQ(GridIndex(*c), (Rows{{0, 1, 0}}));
    RasterImage empty;
    EXPECT_FALSE(ThresholdLevel(empty, 10));
    EXPECT_FALSE(ThresholdByMask(empty, nullptr));
    EXPECT_FALSE(ThresholdRecolor(empty, 10, false, {}, false));
    EXPECT_EQ(MeanGray(empty), 0.0f);
    EXPECT_EQ(OptimalThreshold(empty, 0), 0);
    EXPECT_FALSE(AdaptiveThreshold(empty, 0, 64, nullptr, 0, 0.5f));
}

TEST(Threshold, LevelTable)
{
    // Grey levels of the colours: 0x010101 -> 1, 0x808080 -> 128, red 0xFF0000 -> 76,
    // green 0x00FF00 -> 149, blue 0x0000FF -> 29, white -> 255.
    const Rows picture = {{0x000000, 0x010101, 0x808080}, {0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x7F7F7F, 0x818181}};
    struct Case {
        const char* what;
        uint8_t level;
        Rows expect;
    } cases[] = {
        {"255: all black", 255, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"0: every grey of 1 or more is white", 0, {{0, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"128: strictly above", 128, {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}}},
        {"76: red (76) is not above", 76, {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        auto img = Rgb24(picture);
        img->SetResolutionX(300);
        ASSERT_TRUE(img->SelectionReset(255));
        ASSERT_TRUE(img->AlphaAllocate());
        ASSERT_TRUE(ThresholdLevel(*img, c.level)) << c.what;
        EXPECT_EQ(img->BitsPerPixel(), 1) << c.what;
        EXPECT_EQ(GridIndex(*img), c.expect) << c.what;
        EXPECT_EQ(Word(img->PaletteEntry(0)), 0x000000u);
        EXPECT_EQ(Word(img->PaletteEntry(1)), 0xFFFFFFu);
        // The image is the new bitmap whole: no planes, the kit's default record.
        EXPECT_FALSE(img->HasSelection()) << c.what;
        EXPECT_FALSE(img->HasAlpha()) << c.what;
        EXPECT_EQ(img->ResolutionX(), 96) << c.what;
    }

    // A palette picture: grey levels of its entries.
    auto pal = Indexed(4, {0x000000, 0x646464, 0xC8C8C8}, {{0, 1, 2}});
    ASSERT_TRUE(ThresholdLevel(*pal, 100));
    EXPECT_EQ(GridIndex(*pal), (Rows{{0, 0, 1}}));
}

TEST(Threshold, ByMask)
{
    auto mask = Grey8({{10, 200}, {0, 255}});
    auto wrongSize = Grey8({{10, 200}});
    auto colourMask = Rgb24({{0, 0}, {0, 0}});
    auto notGrey = Indexed(8, {0x000000, 0x020202}, {{0, 1}, {1, 0}});
    {
        auto img = Grey8({{10, 11}, {1, 255}});
        ASSERT_TRUE(ThresholdByMask(*img, mask.get()));
        EXPECT_EQ(GridIndex(*img), (Rows{{0, 0}, {1, 0}}));
    }
    for (const RasterImage* bad : {wrongSize.get(), colourMask.get(), notGrey.get()}) {
        auto img = Grey8({{10, 11}, {1, 255}});
        EXPECT_FALSE(ThresholdByMask(*img, bad));
        EXPECT_STREQ(img->LastErrorText(), "invalid ThresholdMask");
        EXPECT_EQ(img->BitsPerPixel(), 8);
    }
    auto img = Grey8({{10}});
    EXPECT_FALSE(ThresholdByMask(*img, nullptr));
    EXPECT_STREQ(img->LastErrorText(), "");
}

TEST(Threshold, Recolor)
{
    const RgbQuad red = MakeRgbQuad(255, 0, 0, 9);
    // Greys 20, 100, 200 on one row.
    struct Case {
        const char* what;
        uint8_t level;
        bool direction;
        bool selectMiddle;
        Rows expect;
    } cases[] = {
        {"below 100 (false): only 20", 100, false, false, {{0xFF0000, 0x646464, 0xC8C8C8}}},
        {"100 or more (true): 100 and 200", 100, true, false, {{0x141414, 0xFF0000, 0xFF0000}}},
        {"selection: only the middle pixel may change", 100, true, true, {{0x141414, 0xFF0000, 0xC8C8C8}}},
        {"level 0 with false: nothing", 0, false, false, {{0x141414, 0x646464, 0xC8C8C8}}},
    };
    for (const Case& c : cases) {
        auto img = Rgb24({{0x141414, 0x646464, 0xC8C8C8}});
        if (c.selectMiddle) {
            ASSERT_TRUE(img->SelectionAllocate());
            img->SelectionSetPixel(1, 0, 255);
            img->SelectionRecomputeBounds();
        }
        ASSERT_TRUE(ThresholdRecolor(*img, c.level, c.direction, red, false)) << c.what;
        EXPECT_EQ(Grid24(*img), c.expect) << c.what;
    }

    // A palette image stores the nearest entry; set alpha writes the colour's fourth byte.
    auto pal = Indexed(8, {0x141414, 0xC8C8C8, 0xF00000}, {{0, 1}});
    ASSERT_TRUE(pal->AlphaAllocate());
    ASSERT_TRUE(ThresholdRecolor(*pal, 100, false, red, true));
    EXPECT_EQ(GridIndex(*pal), (Rows{{2, 1}}));
    EXPECT_EQ(pal->AlphaAt(0, 0), 9);
    EXPECT_EQ(pal->AlphaAt(1, 0), 255);
}

TEST(Threshold, MeanGray)
{
    auto img = Grey8({{10, 20, 31}, {100, 100, 100}});
    EXPECT_EQ(MeanGray(*img), 60.166668f);  // 361 / 3 / 2 in single precision
    // The selection box only: the top row (storage row 1), the plane's bytes are not read.
    ASSERT_TRUE(img->SelectionAllocate());
    img->SetSelectionBounds({0, 2, 3, 1});
    EXPECT_EQ(MeanGray(*img), 20.333334f);
    // The empty box.
    img->SetSelectionBounds(img->EmptySelectionBox());
    EXPECT_EQ(MeanGray(*img), 0.0f);
    // A 24-bit picture through its grey levels: red 76, blue 29.
    auto rgb = Rgb24({{0xFF0000, 0x0000FF}});
    EXPECT_EQ(MeanGray(*rgb), 52.5f);
}

TEST(Threshold, OptimalThresholdCriteria)
{
    // Half 0, half 255: criteria 1 and 3 take 0, 2 finds none, 4 takes 127.
    auto half = Grey8({{0, 0, 255, 255}, {0, 255, 0, 255}});
    struct Case {
        const char* what;
        int32_t method;
        int32_t expect;
    } cases[] = {
        {"Otsu: 0 is at the edge, midpoint", 1, 127},
        {"minimum error: none, midpoint", 2, 127},
        {"entropy: 0 is at the edge, midpoint", 3, 127},
        {"moment balance: 127 and 128 tie, the smaller", 4, 127},
        {"mean of 0, 0 and 127", 0, 42},
        {"any other method is the mean", 17, 42},
    };
    for (const Case& c : cases) EXPECT_EQ(OptimalThreshold(*half, c.method), c.expect) << c.what;

    // Uniform pictures: g - 1 for every method, 0 for black.
    for (uint32_t g : {1u, 77u, 255u})
        for (int32_t m = 0; m <= 4; ++m) {
            auto u = Grey8({{g, g}, {g, g}});
            EXPECT_EQ(OptimalThreshold(*u, m), int32_t(g) - 1) << g << " method " << m;
            ASSERT_TRUE(ThresholdLevel(*u, uint8_t(g - 1)));
            EXPECT_EQ(GridIndex(*u), (Rows{{1, 1}, {1, 1}})) << g;
        }
    auto black = Grey8({{0, 0}});
    EXPECT_EQ(OptimalThreshold(*black, 1), 0);
    ASSERT_TRUE(ThresholdLevel(*black, 0));
    EXPECT_EQ(GridIndex(*black), (Rows{{0, 0}}));

    // Two clusters, 10 x 20 and 10 x 200 plus spread: every criterion falls between them.
    auto two = Grey8({{20, 20, 20, 22, 18, 200, 200, 205, 195, 200}});
    for (int32_t m = 1; m <= 4; ++m) {
        const int32_t t = OptimalThreshold(*two, m);
        EXPECT_GE(t, 22) << m;
        EXPECT_LT(t, 195) << m;
    }
}

TEST(Threshold, OptimalThresholdBoxesMasksAndErrors)
{
    auto img = Grey8({{10, 10, 200}, {50, 90, 200}});
    // Box of the right column only: uniform 200 -> 199; a box half outside is clipped.
    const SelectionBox right{2, 2, 3, 0};
    EXPECT_EQ(OptimalThreshold(*img, 1, &right), 199);
    const SelectionBox spill{2, 50, 40, -5};
    EXPECT_EQ(OptimalThreshold(*img, 1, &spill), 199);
    const SelectionBox outside{10, 5, 20, 3};
    img->ClearLastError();
    EXPECT_EQ(OptimalThreshold(*img, 1, &outside), -1);
    EXPECT_STREQ(img->LastErrorText(), "");

    // A contrast mask: zero everywhere counts nothing (-1, no text); one pixel gives g - 1.
    auto zero = Grey8({{0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(OptimalThreshold(*img, 0, nullptr, zero.get()), -1);
    EXPECT_STREQ(img->LastErrorText(), "");
    auto one = Grey8({{0, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(OptimalThreshold(*img, 0, nullptr, one.get()), 89);

    auto small = Grey8({{0, 0}});
    EXPECT_EQ(OptimalThreshold(*img, 0, nullptr, small.get()), -1);
    EXPECT_STREQ(img->LastErrorText(), "OptimalThreshold invalid ContrastMask");
    EXPECT_EQ(OptimalThreshold(*img, 0, nullptr, Rgb24({{0, 0, 0}, {0, 0, 0}}).get()), -1);

    auto rgb = Rgb24({{0x101010}});
    EXPECT_EQ(OptimalThreshold(*rgb, 0), -1);
    EXPECT_STREQ(rgb->LastErrorText(), "OptimalThreshold works only on 8 bit images");
}

namespace {

// A 70 x 100 picture with a dark-to-light ramp and a pattern, so that the cells differ.
std::unique_ptr<RasterImage> Landscape(int32_t w, int32_t h)
{
    auto img = std::make_unique<RasterImage>(w, h, 8);
    img->SetGrayscalePalette();
    Lcg rng(11);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int base = (x * 2 + y) % 160;
            img->SetPixelIndexAt(x, y, uint8_t(base + ((x / 3 + y / 5) % 2) * 60 + rng.Next() % 20));
        }
    return img;
}

// The same threshold through the kit: the cell image, Resample mode 0 and the crop from the top.
Rows ThroughTheKit(const RasterImage& src, int32_t method, int32_t B, int32_t bias, float balance)
{
    RasterImage grey(src);
    const int32_t w = grey.Width(), h = grey.Height();
    const int32_t mw = (w + B - 1) / B, mh = (h + B - 1) / B;
    RasterImage cells(mw, mh, 8);
    cells.SetGrayscalePalette();
    const int32_t global = OptimalThreshold(grey, method);
    for (int32_t cy = 0; cy < mh; ++cy)
        for (int32_t cx = 0; cx < mw; ++cx) {
            const SelectionBox box{cx * B, (cy + 1) * B, (cx + 1) * B, cy * B};
            const int32_t local = OptimalThreshold(grey, method, &box);
            const double v = (1.0 - double(balance)) * local + double(balance) * global + bias;
            cells.SetPixelIndexAt(cx, cy, uint8_t(std::min(255.0, std::max(0.0, v))));
        }
    EXPECT_TRUE(Resample(cells, mw * B, mh * B, 0));
    EXPECT_TRUE(cells.Crop(0, h, w, 0));
    EXPECT_TRUE(ThresholdByMask(grey, &cells));
    return GridIndex(grey);
}

}  // namespace

TEST(Threshold, AdaptiveMatchesTheKitsEnlargement)
{
    struct Case {
        const char* what;
        int32_t w, h, B, bias;
        float balance;
    } cases[] = {
        {"100 rows, box 64: 2 cell rows, mask row y + 28", 70, 100, 64, 0, 0.5f},
        {"box 8, bias and balance", 37, 29, 8, -7, 0.3f},
        {"height a multiple of the box", 40, 48, 16, 3, 0.0f},
    };
    for (const Case& c : cases) {
        auto src = Landscape(c.w, c.h);
        const Rows expect = ThroughTheKit(*src, 0, c.B, c.bias, c.balance);
        RasterImage img(*src);
        ASSERT_TRUE(AdaptiveThreshold(img, 0, c.B, nullptr, c.bias, c.balance)) << c.what;
        EXPECT_EQ(img.BitsPerPixel(), 1) << c.what;
        EXPECT_EQ(GridIndex(img), expect) << c.what;
    }
}

TEST(Threshold, AdaptiveEdgeCases)
{
    auto src = Landscape(30, 20);
    // Box 3 acts as 8.
    RasterImage a(*src), b(*src);
    ASSERT_TRUE(AdaptiveThreshold(a, 1, 3, nullptr, 0, 0.25f));
    ASSERT_TRUE(AdaptiveThreshold(b, 1, 8, nullptr, 0, 0.25f));
    EXPECT_EQ(GridIndex(a), GridIndex(b));

    // Balance 1 (and above): every cell is global + bias, so the result is ThresholdLevel there.
    RasterImage grey(*src);
    const int32_t global = OptimalThreshold(grey, 1);
    for (float balance : {1.0f, 7.0f}) {
        RasterImage c(*src), d(*src);
        ASSERT_TRUE(AdaptiveThreshold(c, 1, 8, nullptr, 10, balance));
        ASSERT_TRUE(ThresholdLevel(d, uint8_t(global + 10)));
        EXPECT_EQ(GridIndex(c), GridIndex(d)) << balance;
    }
    // A huge box is one cell: the global level.
    RasterImage e(*src), f(*src);
    ASSERT_TRUE(AdaptiveThreshold(e, 1, 2000000000, nullptr, 0, 0.0f));
    ASSERT_TRUE(ThresholdLevel(f, uint8_t(global)));
    EXPECT_EQ(GridIndex(e), GridIndex(f));

    RasterImage g(*src);
    auto small = Grey8({{1}});
    EXPECT_FALSE(AdaptiveThreshold(g, 0, 64, small.get(), 0, 0.5f));
    EXPECT_STREQ(g.LastErrorText(), "AdaptiveThreshold invalid ContrastMask");
}

// 100 rows, box 64: two cell rows, a 128-row mask of which the upper 100 rows are used, so image
// row y meets mask row y + 28. Rows 0-35 are 180 and rows 36-63 are 100 (cell level 140, method
// 1 with both classes flat: the midpoint), rows 64-99 are 200 (cell level 199); balance 0.
// Row y < 36 meets 140 + trunc(59 (y + 28) / 64): 179 at row 15 (white), 180 at row 16 (black).
TEST(Threshold, AdaptiveMaskRowsAreShiftedToTheTop)
{
    RasterImage img(8, 100, 8);
    img.SetGrayscalePalette();
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 8; ++x) img.SetPixelIndexAt(x, y, uint8_t(y < 36 ? 180 : (y < 64 ? 100 : 200)));
    ASSERT_TRUE(AdaptiveThreshold(img, 1, 64, nullptr, 0, 0.0f));
    struct Row {
        int32_t y;
        uint8_t expect;
    } rows[] = {{0, 1}, {15, 1}, {16, 0}, {35, 0}, {36, 0}, {63, 0}, {64, 1}, {99, 1}};
    for (const Row& r : rows)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(img.PixelIndexAt(x, r.y), r.expect) << "row " << r.y;
}
