// Tests of imageops/polygon_selection: which pixels an outline selects (traced edges,
// enclosed pixels, edges of the picture, points outside it, several polygons), the level, the
// bytes and box it leaves alone, and the refused calls.
#include "imageops/polygon_selection.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

// Selection rows top first, as '#' for the level and '.' for 0 (other values as '?').
std::vector<std::string> Picture(const RasterImage& img)
{
    std::vector<std::string> rows;
    for (int32_t y = img.Height() - 1; y >= 0; --y) {
        std::string r;
        for (int32_t x = 0; x < img.Width(); ++x) {
            const uint8_t v = img.SelectionAt(x, y);
            r += v == 0 ? '.' : (v == 255 ? '#' : '?');
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TEST(PolygonSelection, SelectedPixels)
{
    struct Case {
        const char* what;
        int32_t w, h;
        std::vector<PolygonPoint> points;  // (x, row from the bottom)
        std::vector<std::string> expect;   // top row first
        SelectionBox box;
    } cases[] = {
        {"collinear points: just the traced pixels", 7, 7, {{1, 1}, {3, 3}, {5, 5}},
         {".......", ".....#.", "....#..", "...#...", "..#....", ".#.....", "......."}, {0, 7, 7, 0}},
        {"rectangle of five points: inside and border", 6, 5, {{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 1}},
         {"......", ".####.", ".####.", ".####.", "......"}, {0, 5, 6, 0}},
        {"outline on the picture's edges: everything", 4, 3, {{0, 0}, {3, 0}, {3, 2}, {0, 2}},
         {"####", "####", "####"}, {0, 3, 4, 0}},
        {"triangle: x + y <= 6", 9, 8, {{0, 0}, {6, 0}, {0, 6}},
         {".........", "#........", "##.......", "###......", "####.....", "#####....", "######...", "#######.."},
         {0, 8, 8, 0}},
        {"shallow edge: 8-connected steps keep the inside closed", 12, 6, {{0, 0}, {9, 3}, {0, 3}},
         {"............", "............", "##########..", "#########...", "######......", "###........."},
         {0, 5, 11, 0}},
        // Edge (7,3)-(1,1): at x = 6, 3 + (-1/3) truncates to row 2, not to 3 - 0; at x = 1,
        // 3 + (-6 x 0.33333334f) is exactly 1 in single precision (0.99999994 in double).
        {"negative fractional steps: the whole sum is truncated, in single precision", 9, 8,
         {{1, 6}, {7, 3}, {1, 1}},
         {".........", ".#.......", ".###.....", ".#####...", ".#######.", ".######..", ".###.....", "........."},
         {0, 8, 9, 0}},
        {"U shape: the notch stays outside", 7, 6, {{1, 0}, {5, 0}, {5, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {1, 4}},
         {".......", ".##.##.", ".##.##.", ".#####.", ".#####.", ".#####."}, {0, 6, 7, 0}},
        {"points outside: only the edges inside are traced; the sides left open let the fill in",
         8, 8, {{-3, 2}, {10, 2}, {10, 5}, {-3, 5}},
         {"........", "........", "########", "........", "........", "########", "........", "........"},
         {0, 7, 8, 1}},
        {"two polygons separated by x = -1", 8, 4, {{0, 0}, {2, 0}, {2, 2}, {-1, 0}, {5, 1}, {7, 1}, {7, 3}, {5, 3}},
         {".....###", "..#..###", ".##..###", "###....."}, {0, 4, 8, 0}},
    };
    for (const Case& c : cases) {
        RasterImage img(c.w, c.h, 8);
        ASSERT_TRUE(SelectionFillPolygon(img, c.points.data(), int32_t(c.points.size()), 255)) << c.what;
        EXPECT_EQ(Picture(img), c.expect) << c.what;
        EXPECT_EQ(img.SelectionBounds(), c.box) << c.what;
    }
}

TEST(PolygonSelection, LevelsAndExistingSelection)
{
    const PolygonPoint square[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    {
        // Level 0 deselects the enclosed pixels; the others keep 255.
        RasterImage img(4, 4, 24);
        ASSERT_TRUE(img.SelectionReset(255));
        ASSERT_TRUE(SelectionFillPolygon(img, square, 4, 0));
        EXPECT_EQ(Picture(img), (std::vector<std::string>{"####", "#..#", "#..#", "####"}));
        EXPECT_EQ(img.SelectionBounds(), (SelectionBox{0, 4, 4, 0})) << "the box never shrinks";
    }
    {
        // Bytes outside the working box keep their values; the box only grows.
        RasterImage img(8, 8, 4);
        ASSERT_TRUE(img.SelectionAllocate());
        img.SelectionSetPixel(7, 7, 9);
        img.SetSelectionBounds({7, 8, 8, 7});
        ASSERT_TRUE(SelectionFillPolygon(img, square, 4, 255));
        EXPECT_EQ(img.SelectionAt(7, 7), 9);
        EXPECT_EQ(img.SelectionAt(1, 1), 255);
        EXPECT_EQ(img.SelectionAt(3, 3), 0);
        EXPECT_EQ(img.SelectionBounds(), (SelectionBox{0, 8, 8, 0}));
    }
    {
        // Everything outside the picture: nothing selected, nothing fails.
        RasterImage img(5, 5, 8);
        const PolygonPoint away[] = {{20, 20}, {30, 20}, {30, 30}};
        ASSERT_TRUE(SelectionFillPolygon(img, away, 3, 255));
        EXPECT_EQ(Picture(img), (std::vector<std::string>(5, ".....")));
        // Far away coordinates do not make the tracing walk them.
        const PolygonPoint huge[] = {{-2000000000, 1}, {2000000000, 1}, {0, 3}};
        ASSERT_TRUE(SelectionFillPolygon(img, huge, 3, 255));
        EXPECT_EQ(Picture(img)[3], "#####");
    }
}

TEST(PolygonSelection, RefusedCalls)
{
    const PolygonPoint pts[] = {{0, 0}, {1, 0}, {1, 1}};
    RasterImage img(3, 3, 8);
    EXPECT_FALSE(SelectionFillPolygon(img, nullptr, 3, 255));
    EXPECT_FALSE(SelectionFillPolygon(img, pts, 2, 255));
    EXPECT_FALSE(img.HasSelection());
    RasterImage empty;
    EXPECT_FALSE(SelectionFillPolygon(empty, pts, 3, 255));
    // Leading separators draw nothing.
    const PolygonPoint lead[] = {{-1, 0}, {0, 0}, {2, 0}, {2, 2}};
    EXPECT_TRUE(SelectionFillPolygon(img, lead, 4, 255));
    EXPECT_EQ(Picture(img), (std::vector<std::string>{"..#", ".##", "###"}));
}
