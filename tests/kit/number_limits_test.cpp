// Tests of the kit's operations at the limits of their numeric arguments: kernel cells,
// divisors and Mix offsets at the ends of what an int holds, and Repair's radius bound.
#include "kit/color_ops.h"
#include "kit/filters.h"
#include "kit/geometry.h"
#include "kit/mix.h"

#include "ops2_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ops2test;

namespace {

// Both ends of a 32-bit int, used below as kernel cells, divisors, offsets and user arguments so
// that sums and products of them leave the int range.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

}  // namespace

// Each case fills every kernel cell with one value and runs it on a flat 6x6 picture, expecting
// one value at every pixel, whatever part of the kernel lies over the picture there.
TEST(NumberLimits, ConvolveWithHugeCellsKeepsItsRule)
{
    // Corners and edges see only part of the kernel, so their result is S * T / (divisor * W):
    // with cells beyond about 3e7 the products pass 64 bits.
    struct Case {
        const char* what;
        int n;
        int32_t cell, divisor, offset;
        uint8_t flat;
        int expected;  // every pixel, corners and edges included
    };
    // Where the divisor is at an int end and the kernel is a box, the sum truncates to 0 and only
    // the bias is left: 9 * 255 = 2295 divided by INT_MIN gives 0, so the result is 9. In the
    // INT_MAX/INT_MIN case, 25 * 90 = 2250 copies of INT_MAX divided by INT_MIN is about -2250,
    // and adding INT_MAX stays above 255.
    const Case cases[] = {
        {"3x3, all cells 1e8 on white, divisor 1: 255", 3, 100000000, 1, 0, 255, 255},
        {"5x5, all cells 1e8 on white, divisor 1: 255", 5, 100000000, 1, 0, 255, 255},
        {"5x5, all cells INT_MAX on white, divisor 1: 255", 5, kIntMax, 1, 0, 255, 255},
        {"5x5, all cells INT_MIN on white, divisor 1: clamped to 0", 5, kIntMin, 1, 0, 255, 0},
        {"3x3, all cells 1e8 on grey 90, divisor 9e8: the mean, 90", 3, 100000000, 900000000, 0, 90, 90},
        {"3x3, all cells INT_MIN on grey 90, divisor INT_MIN: nine times 90, clamped", 3, kIntMin, kIntMin, 0, 90, 255},
        {"5x5, all cells INT_MAX, divisor INT_MIN, bias INT_MAX: INT_MAX - 2250, clamped", 5, kIntMax, kIntMin, kIntMax,
         90, 255},
        {"5x5, all cells INT_MAX, divisor -1, bias INT_MIN: far below 0", 5, kIntMax, -1, kIntMin, 90, 0},
        {"3x3 box on white, divisor INT_MIN: each sum over it truncates to 0", 3, 1, kIntMin, 0, 255, 0},
        {"3x3 box on white, divisor INT_MIN, bias 9", 3, 1, kIntMin, 9, 255, 9},
        {"5x5 box on grey 90, divisor INT_MIN, bias 200", 5, 1, kIntMin, 200, 90, 200},
        {"3x3 box on grey 90, divisor INT_MAX, bias 1", 3, 1, kIntMax, 1, 90, 1},
    };
    // All 25 cells carry the same value, so it does not matter which of them a 3x3 kernel reads.
    for (const Case& c : cases) {
        int32_t kernel[25];
        std::fill(std::begin(kernel), std::end(kernel), c.cell);
        // The same case runs at 8 and 24 bits per pixel, so the grey and the colour paths must
        // agree.
        for (int bpp : {8, 24}) {
            auto img = Flat(6, 6, bpp, c.flat);
            ASSERT_TRUE(Convolve(*img, kernel, c.n, c.divisor, c.offset)) << c.what;
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 6; ++x)
                    ASSERT_EQ(At(*img, x, y), c.expected) << c.what << " bpp=" << bpp << " at " << x << "," << y;
        }
    }
}

TEST(NumberLimits, MixOffsetsAtTheEndsOfAnInt)
{
    struct Case {
        const char* what;
        int32_t dx, dy;
        bool changes;  // whether the source lands on the destination at all
    };
    // An offset at an int end plus the width 4 or height 3 does not fit an int; these shifts must
    // still leave the destination untouched.
    const Case cases[] = {
        {"INT_MAX, 0: wholly off", kIntMax, 0, false},
        {"INT_MIN, 0: wholly off", kIntMin, 0, false},
        {"0, INT_MAX: wholly off", 0, kIntMax, false},
        {"0, INT_MIN: wholly off", 0, kIntMin, false},
        {"INT_MIN, INT_MAX: wholly off", kIntMin, kIntMax, false},
        {"-1, -1: the usual overlap", -1, -1, true},
    };
    for (const Case& c : cases) {
        auto dst = Flat(4, 3, 24, 10);
        auto src = Flat(4, 3, 24, 200);
        // Adding 200 to 10 gives 210, so each pixel is either 10, untouched, or 210, covered by
        // the source; any other value fails the check below.
        ASSERT_TRUE(Mix(*dst, *src, kOpAdd, c.dx, c.dy, false)) << c.what;
        int changed = 0;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const int v = At(*dst, x, y);
                EXPECT_TRUE(v == 10 || v == 210) << c.what;
                changed += v == 210;
            }
        // Only the (-1, -1) case may change pixels at all; the others must change none.
        EXPECT_EQ(changed > 0, c.changes) << c.what;
        if (c.changes) {
            EXPECT_EQ(changed, 3 * 2) << c.what;  // the 3 x 2 overlap of a (-1, -1) shift
        }
    }
}

TEST(NumberLimits, RepairRadiusIsBounded)
{
    struct Case {
        const char* what;
        float radius;
        bool ok;
    };
    // Only 0 through 20 are accepted; negatives, NaN and infinity are refused with the same
    // message.
    const Case cases[] = {
        {"0: no pre-smoothing", 0.0f, true},
        {"0.25: the dialog's default", 0.25f, true},
        {"20: the largest", 20.0f, true},
        {"20.5: above the bound", 20.5f, false},
        {"1e8: would ask for gigabytes of taps", 1e8f, false},
        {"negative", -1.0f, false},
        {"NaN", std::nanf(""), false},
        {"infinity", std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        auto img = Random(5, 4, 24, 7);
        RasterImage before(*img);
        EXPECT_EQ(Repair(*img, c.radius, 1, 0), c.ok) << c.what;
        // A refused radius must set the error text and leave every pixel as it was before the
        // call.
        if (!c.ok) {
            EXPECT_STREQ(img->LastErrorText(), "Repair: the radius must be 0 to 20") << c.what;
            EXPECT_TRUE(SamePixels(*img, before)) << c.what;
        }
    }
}

TEST(NumberLimits, RepairStopsForTheAbortFlagInsideItsSmoothing)
{
    // The abort flag is set before the call, so Repair must return false and the pixels must match
    // the copy taken beforehand.
    auto img = Random(40, 30, 24, 3);
    RasterImage before(*img);
    img->SetAbortFlag(1);
    EXPECT_FALSE(Repair(*img, 20.0f, 3, 0));
    EXPECT_TRUE(SamePixels(*img, before));
}

TEST(NumberLimits, SkewRefusesSlopesThatAreNotNumbers)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN and both infinities, in either slope argument, are each refused with the message and no
    // change to the pixels.
    const float cases[][2] = {{std::nanf(""), 0.0f}, {0.0f, inf}, {-inf, 0.5f}};
    for (const auto& c : cases) {
        auto img = Random(5, 4, 24, 11);
        RasterImage before(*img);
        EXPECT_FALSE(Skew(*img, c[0], c[1], 0, 0, true)) << c[0] << " " << c[1];
        EXPECT_STREQ(img->LastErrorText(), "Skew: invalid slope");
        EXPECT_TRUE(SamePixels(*img, before));
    }
    auto img = Random(5, 4, 24, 11);
    // 3.4e38 is finite, just below the largest float, so it is a valid slope and must be accepted.
    EXPECT_TRUE(Skew(*img, 3.4e38f, -3.4e38f, 0, 0, false)) << "a huge finite slope is a valid shear";
}

TEST(NumberLimits, IntegerArgumentsAtTheEndsOfAnInt)
{
    // Each operation that takes a signed count, size, offset or point from the user, at both
    // ends of an int and next to them. The sanitizer build stops at any overflow in between;
    // each row also states what the picture must look like afterwards.
    const int32_t ends[] = {kIntMin, kIntMin + 1, -1, kIntMax - 1, kIntMax};
    // For operations that return nothing, run returns true, so only check judges the result.
    struct Op {
        const char* what;
        std::function<bool(RasterImage&, int32_t)> run;
        std::function<bool(const RasterImage&, int32_t)> check;  // the picture afterwards
    };
    // Builds a check that every pixel reads v; it is used where the operation must leave a flat
    // grey 90 picture as it is.
    auto flat = [](int v) {
        return [v](const RasterImage& img, int32_t) {
            for (int32_t y = 0; y < img.Height(); ++y)
                for (int32_t x = 0; x < img.Width(); ++x)
                    if (At(img, x, y) != v) return false;
            return true;
        };
    };
    // The weakest check: the picture must still hold pixels.
    auto any = [](const RasterImage& img, int32_t) { return img.HasImage(); };
    const Op ops[] = {
        {"ShiftChannels", [](RasterImage& m, int32_t v) { return ShiftChannels(m, v, v, v); },
         [](const RasterImage& m, int32_t v) {
             // Adds v to 90 in 64 bits so the test itself does not overflow, then clamps: v = -1
             // gives 89, INT_MAX gives 255, INT_MIN gives 0.
             const int want = int(std::clamp<int64_t>(90 + int64_t(v), 0, 255));
             return At(m, 0, 0) == want && At(m, 5, 4) == want;
         }},
        {"Skew about a pivot at the end", [](RasterImage& m, int32_t v) { return Skew(m, 0.5f, 0.5f, v, v); }, any},
        {"Skew with no slope keeps the picture", [](RasterImage& m, int32_t v) { return Skew(m, 0.0f, 0.0f, v, v, false); },
         flat(90)},
        {"CropRotated at the corner", [](RasterImage& m, int32_t v) { CropRotated(m, v, v, 3, 3, 0.5f); return true; }, any},
        {"CropRotated of that size", [](RasterImage& m, int32_t v) { CropRotated(m, 1, 1, v, v, 0.5f); return true; }, any},
        {"CropRotated straight at the corner", [](RasterImage& m, int32_t v) { CropRotated(m, v, v, v, v, 0.0f); return true; },
         any},
        {"Crop", [](RasterImage& m, int32_t v) { m.Crop(v, v, v, v, nullptr); m.Crop(v, 0, 3, v, nullptr); return true; }, any},
        {"ExpandCanvas", [](RasterImage& m, int32_t v) { ExpandCanvas(m, v, v, v, v, MakeRgbQuad(1, 2, 3)); return true; }, any},
        {"Resample", [](RasterImage& m, int32_t v) { Resample(m, v, v, 1); Resample(m, v, 3, 0); return true; }, any},
        {"Median", [](RasterImage& m, int32_t v) { Median(m, v); return true; }, flat(90)},
        {"Erode", [](RasterImage& m, int32_t v) { Erode(m, v); return true; }, flat(90)},
        {"Dilate", [](RasterImage& m, int32_t v) { Dilate(m, v); return true; }, flat(90)},
        {"Edge", [](RasterImage& m, int32_t v) { Edge(m, v); return true; }, any},
        {"Noise", [](RasterImage& m, int32_t v) { return Noise(m, v); }, any},
        {"Jitter on a flat picture", [](RasterImage& m, int32_t v) { return Jitter(m, v); }, flat(90)},
        {"TextBlur", [](RasterImage& m, int32_t v) { TextBlur(m, v, v, v, true, true); TextBlur(m, 1, 1, v, true, true); return true; },
         any},
        {"CircleWarp", [](RasterImage& m, int32_t v) {
             // Every type from 0 to 4 with v as the third argument, then type 4 with v as the
             // double fourth argument.
             for (int type = 0; type < 5; ++type) CircleWarp(m, type, v, 50.0);
             CircleWarp(m, 4, 0, double(v));
             return true;
         },
         any},
    };
    for (const Op& op : ops)
        for (int32_t v : ends) {
            // A fresh flat grey 90 picture for each operation and value, so no result feeds the
            // next run.
            auto img = Flat(7, 5, 24, 90);
            ASSERT_TRUE(op.run(*img, v)) << op.what << " " << v;
            EXPECT_TRUE(op.check(*img, v)) << op.what << " " << v;
        }
}
