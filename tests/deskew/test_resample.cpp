// Shrinking bilevel pages to grey: the library's runs (word-wise where a run of targets reads
// neighbouring source columns inside eight bytes, bit by bit elsewhere) against the bilinear rule
// written out pixel by pixel.
#include "deskew/resample.h"

#include "page_drawing.h"
#include "vector_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using dorvane::Picture;

// Source position, its two columns (rows) and the 8-bit weight of the second, centre-aligned.
struct Sample {
    int a, b;
    unsigned w;
};

Sample SampleAt(int x, int srcLen, int dstLen)
{
    const double sx = std::clamp((x + 0.5) * (double(srcLen) / dstLen) - 0.5, 0.0, double(srcLen - 1));
    const int a = int(std::floor(sx));
    return {a, std::min(a + 1, srcLen - 1), std::min(256u, unsigned(std::lround((sx - a) * 256.0)))};
}

uint8_t ReferenceGrey(const Picture& page, int x, int y, int w, int h)
{
    const Sample sx = SampleAt(x, page.width, w), sy = SampleAt(y, page.height, h);
    const auto v = [&](int px, int py) { return page.BitAt(px, py) ? 255u : 0u; };
    const unsigned top = v(sx.a, sy.a) * (256 - sx.w) + v(sx.b, sy.a) * sx.w;
    const unsigned bottom = v(sx.a, sy.b) * (256 - sx.w) + v(sx.b, sy.b) * sx.w;
    return uint8_t((top * (256 - sy.w) + bottom * sy.w + 32768) >> 16);
}

// White paper with black blocks (whole runs of black targets), thin strokes and specks (mixed
// runs) and clear stretches (white runs).
Picture Page(int w, int h, uint64_t seed)
{
    Picture p = dorvane::MakeBilevel(w, h);
    pagetest::Lcg rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = (x / 40 + y / 6) % 4 == 1;
            const bool stroke = x % 23 == 5 || y % 17 == 3;
            const bool speck = rng.Range(0, 30) == 0;
            p.SetBit(x, y, !(block || ((x / 40) % 4 == 3 && (stroke || speck))));
        }
    return p;
}

TEST(Resample, BilevelToGreyMatchesTheBilinearRule)
{
    struct Case {
        const char* what;
        int W, H, w, h;
        bool blends;  // some targets fall between black and white
    } cases[] = {
        {"a quarter, with targets after the last run of eight", 1203, 61, 300, 15, true},
        {"a quarter of a width that ends inside the last word", 997, 40, 249, 10, true},
        {"a tenth: eight targets span more than a word", 1600, 50, 160, 5, true},
        {"a little smaller", 211, 31, 190, 30, true},
        {"the same size: no weights", 137, 11, 137, 11, false},
        {"enlarged: the last column repeats", 29, 9, 90, 20, true},
        {"fewer than eight targets", 230, 50, 7, 7, true},
    };
    // The mixed runs have a vector copy where the processor allows; the plain loop must agree.
    pagetest::WithVectorsOnAndOff([&](bool) {
        uint64_t seed = 7;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Picture page = Page(c.W, c.H, seed++);
            const dorvane::GreyRaster grey = dorvane::ResampleToGrey(page, c.w, c.h);
            const Picture rgb = dorvane::ResampleRgb24(page, c.w, c.h);
            int blended = 0, greyWrong = 0, rgbWrong = 0;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const uint8_t want = ReferenceGrey(page, x, y, c.w, c.h);
                    const uint8_t* px = rgb.Row(y) + 3 * x;
                    greyWrong += grey.Row(y)[x] != want;
                    rgbWrong += px[0] != want || px[1] != want || px[2] != want;
                    blended += want != 0 && want != 255;
                }
            EXPECT_EQ(greyWrong, 0);
            EXPECT_EQ(rgbWrong, 0);
            EXPECT_EQ(blended > 0, c.blends);
        }
    });
}

}  // namespace
