// Plain and antialiased rotation, the crop search and the centred resize.
#include "deskew/rotate.h"

#include "page_drawing.h"
#include "vector_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using dorvane::Picture;

Picture Pattern24(int w, int h)
{
    Picture p = dorvane::MakeRgb24(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p.Row(y) + 3 * x;
            q[0] = uint8_t(x * 7 + y);
            q[1] = uint8_t(y * 5);
            q[2] = uint8_t(x ^ y);
        }
    return p;
}

Picture PatternBilevel(int w, int h)
{
    Picture p = dorvane::MakeBilevel(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.SetBit(x, y, (x / 3 + y / 2) % 2 == 0);
    return p;
}

TEST(Rotate, PlainCanvasAtTwoDegrees)
{
    Picture p = Pattern24(300, 200);
    dorvane::RotatePlain(p, 2.0);
    const double c = std::cos(2.0 * std::numbers::pi / 180), s = std::sin(2.0 * std::numbers::pi / 180);
    EXPECT_EQ(p.width, int(std::nearbyint(c * 300 + s * 200)));
    EXPECT_EQ(p.height, int(std::nearbyint(s * 300 + c * 200)));
}

// The plain turn read straight from its rule: a canvas of Round(|cos a| W + |sin a| H) by
// Round(|sin a| W + |cos a| H) (ties to even); target (X, Y) at (dx, dy) from the canvas centre takes
// the source pixel nearest to ((W - 1)/2 + dx cos a - dy sin a, (H - 1)/2 + dx sin a + dy cos a), or
// the fill (black on bilevel pages, grey 240 otherwise) when that lies outside. Targets whose source
// falls within 10^-3 pixel of a rounding boundary are left out: the rule does not settle them
// below the error of any stepped walk.
TEST(Rotate, PlainTurnFollowsTheRule)
{
    const Picture grey = [] {
        Picture p = dorvane::MakeGrey8(47, 30);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) p.Row(y)[x] = uint8_t(x * 5 + y * 3);
        return p;
    }();
    const Picture pages[] = {Pattern24(41, 29), PatternBilevel(71, 33), grey};
    const double angles[] = {2.0, -7.0, 0.4, 33.0, -58.5, 90.0, 135.0};
    pagetest::WithVectorsOnAndOff([&](bool) {
        for (const Picture& page : pages)
            for (const double a : angles) {
                SCOPED_TRACE(std::to_string(int(page.format)) + " at " + std::to_string(a));
                Picture turned = page;
                dorvane::RotatePlain(turned, a);
                const long double r = (long double)a * 3.14159265358979323846264338327950288L / 180.0L;
                const double c = double(cosl(r)), s = double(sinl(r));
                const int W = page.width, H = page.height;
                ASSERT_EQ(turned.width, int(std::nearbyint(std::fabs(c) * W + std::fabs(s) * H)));
                ASSERT_EQ(turned.height, int(std::nearbyint(std::fabs(s) * W + std::fabs(c) * H)));
                ASSERT_EQ(turned.format, page.format);
                int wrong = 0, unsettled = 0;
                for (int Y = 0; Y < turned.height; ++Y)
                    for (int X = 0; X < turned.width; ++X) {
                        const double dx = X - (turned.width - 1) / 2.0, dy = Y - (turned.height - 1) / 2.0;
                        const double sx = (W - 1) / 2.0 + dx * c - dy * s + 0.5, sy = (H - 1) / 2.0 + dx * s + dy * c + 0.5;
                        if (std::fabs(sx - std::round(sx)) < 1e-3 || std::fabs(sy - std::round(sy)) < 1e-3) {
                            ++unsettled;
                            continue;
                        }
                        const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
                        const bool inside = ix >= 0 && iy >= 0 && ix < W && iy < H;
                        bool same;
                        if (page.IsBilevel()) {
                            same = turned.BitAt(X, Y) == (inside && page.BitAt(ix, iy));
                        } else {
                            const int n = page.IsGrey8() ? 1 : 3;
                            same = true;
                            for (int k = 0; k < n; ++k)
                                same &= turned.Row(Y)[n * X + k] == (inside ? page.Row(iy)[n * ix + k] : 240);
                        }
                        wrong += !same;
                    }
                EXPECT_EQ(wrong, 0);
                EXPECT_LT(unsettled, turned.width * turned.height / 20);
            }
    });
}

TEST(Rotate, PlainCornersTakeTheFill)
{
    Picture colour = Pattern24(120, 80);
    dorvane::RotatePlain(colour, 7.0);
    for (auto [x, y] : {std::pair{0, 0}, {colour.width - 1, 0}, {0, colour.height - 1}, {colour.width - 1, colour.height - 1}}) {
        const uint8_t* q = colour.Row(y) + 3 * x;
        EXPECT_EQ(q[0], 240);
        EXPECT_EQ(q[1], 240);
        EXPECT_EQ(q[2], 240);
    }
    Picture bilevel = dorvane::MakeBilevel(120, 80);
    dorvane::FillPicture(bilevel, 255, 255, 255);
    dorvane::RotatePlain(bilevel, -7.0);
    EXPECT_FALSE(bilevel.BitAt(0, 0));
    EXPECT_FALSE(bilevel.BitAt(bilevel.width - 1, bilevel.height - 1));
    EXPECT_TRUE(bilevel.BitAt(bilevel.width / 2, bilevel.height / 2));
}

TEST(Rotate, AngleZeroLeavesThePictureAlone)
{
    for (Picture p : {Pattern24(31, 17), PatternBilevel(31, 17)}) {
        const Picture before = p;
        dorvane::RotatePlain(p, 0.0);
        EXPECT_EQ(p.bits, before.bits);
        dorvane::RotateAntialiased(p, 0.0);
        EXPECT_EQ(p.bits, before.bits);
    }
}

TEST(Rotate, CropAtAngleZeroCutsTheLastColumnAndRow)
{
    for (const Picture& original : {Pattern24(31, 17), PatternBilevel(45, 9)}) {
        Picture p = original;
        dorvane::RotateAndCrop(p, 0.0);
        ASSERT_EQ(p.width, original.width - 1);
        ASSERT_EQ(p.height, original.height - 1);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (p.IsBilevel())
                    ASSERT_EQ(p.BitAt(x, y), original.BitAt(x, y));
                else
                    ASSERT_EQ(0, std::memcmp(p.Row(y) + 3 * x, original.Row(y) + 3 * x, 3));
            }
    }
}

TEST(Rotate, FortyFiveDegreesOnANarrowPageIsNotCropped)
{
    EXPECT_EQ(dorvane::FindCropSize(100, 300, 45.0).width, 0);
    Picture p = Pattern24(100, 300);
    dorvane::RotateAndCrop(p, 45.0);
    const dorvane::CanvasSize canvas = dorvane::RotatedCanvasSize(100, 300, 45.0);
    EXPECT_EQ(p.width, canvas.width);
    EXPECT_EQ(p.height, canvas.height);
}

TEST(Rotate, PositiveAngleLevelsALineDescendingToTheRight)
{
    for (bool antialias : {false, true}) {
        Picture p = dorvane::MakeRgb24(600, 300);
        dorvane::FillPicture(p, 255, 255, 255);
        pagetest::DrawLine(p, 50, 130, 2.0, 500, 1);
        if (antialias)
            dorvane::RotateAntialiased(p, 2.0);
        else
            dorvane::RotatePlain(p, 2.0);
        int top = p.height, bottom = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (dorvane::GreyOfBgr(p.Row(y) + 3 * x) < 100) top = std::min(top, y), bottom = std::max(bottom, y);
        EXPECT_LE(bottom - top, 2) << "antialias " << antialias;
    }
}

TEST(Rotate, AntialiasedBilevelStaysBilevel)
{
    Picture p = PatternBilevel(80, 50);
    dorvane::RotateAntialiased(p, 3.5);
    EXPECT_TRUE(p.IsBilevel());
    EXPECT_EQ(p.width, dorvane::RotatedCanvasSize(80, 50, 3.5).width);
    // The uncovered corners blend into the light background: white once thresholded.
    EXPECT_TRUE(p.BitAt(0, 0));
}

// The antialiased rotation of a bilevel page interpolates black 0 and white 255 and thresholds at
// 128; a 24-bit copy of the page turned the same way and thresholded must therefore agree pixel for
// pixel, whatever shortcuts the bilevel path takes over uniform runs. Random specks with solid
// blocks, at sizes around the word sizes and at angles small, large and steep; with the vector
// decisions of mixed targets and with the plain loop.
TEST(Rotate, AntialiasedBilevelAgreesWithItsColourCopy)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {9, 4}, {31, 33}, {64, 65}, {65, 64}, {127, 40}, {129, 131}, {200, 97}};
    const double angles[] = {0.05, -0.1, 0.7, -1.9, 3.3, -6.1, 9.9, -12.0, 17.5, -33.0, 58.0, -89.9};
    pagetest::WithVectorsOnAndOff([&](bool) {
        pagetest::Lcg rng(77);
        for (auto [w, h] : sizes)
            for (double a : angles) {
                Picture p = dorvane::MakeBilevel(w, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) p.SetBit(x, y, rng.Next() % 100 >= 25);
                pagetest::FillRect(p, w / 4, h / 4, w / 2, h / 2);
                for (int y = 0; y < h / 5; ++y)
                    for (int x = w / 2; x < w; ++x) p.SetBit(x, y, true);
                Picture colour = dorvane::ToRgb24(p);
                dorvane::RotateAntialiased(p, a);
                dorvane::RotateAntialiased(colour, a);
                const Picture expected = dorvane::ToBilevel(colour, 128);
                ASSERT_EQ(p.width, expected.width);
                ASSERT_EQ(p.height, expected.height);
                EXPECT_EQ(pagetest::PixelSum(p), pagetest::PixelSum(expected)) << w << "x" << h << " at " << a;
            }
    });
}

// A target of the bilevel rotation whose neighbours are not all alike is decided from a table of
// thresholds instead of the weighted sum; every corner code and pair of fractions must agree with
// the sum of the white corners' weights reaching half.
TEST(Rotate, MixedNeighboursDecideAsTheWeightedSum)
{
    for (uint32_t code = 0; code < 16; ++code)
        for (uint32_t fy = 0; fy < 256; ++fy)
            for (uint32_t fx = 0; fx < 256; ++fx) {
                const uint32_t w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
                uint32_t sum = 0;
                for (int k = 0; k < 4; ++k) sum += (code >> (3 - k) & 1) * w[k];
                ASSERT_EQ(dorvane::BilevelCornersWhite(code, fx, fy), sum >= 32768)
                    << "code " << code << ", fx " << fx << ", fy " << fy;
            }
}

// A word of 64 targets is decided at once (with vectors where the processor allows): every corner
// code at every pair of fractions, then words of random neighbours with fractions stepping and
// wrapping as along a turned row, must agree with the weighted sum, with the vectors and without.
TEST(Rotate, MixedWordsDecideAsTheWeightedSum)
{
    const auto sumWhite = [](uint32_t code, uint32_t fx, uint32_t fy) {
        const uint32_t w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += (code >> (3 - k) & 1) * w[k];
        return sum >= 32768;
    };
    const auto check = [&](const uint64_t corners[4], uint32_t fx0, uint32_t fy0, uint32_t stX, uint32_t stY) {
        const uint64_t white = dorvane::BilevelWordWhite(corners, fx0, fy0, stX, stY);
        for (uint32_t k = 0; k < 64; ++k) {
            uint32_t code = 0;
            for (int c = 0; c < 4; ++c) code = code << 1 | uint32_t(corners[c] >> (63 - k) & 1);
            const uint32_t fx = (fx0 + k * stX) >> 24, fy = (fy0 + k * stY) >> 24;
            if ((white >> (63 - k) & 1) != uint64_t(sumWhite(code, fx, fy))) {
                ADD_FAILURE() << "target " << k << ", code " << code << ", fx " << fx << ", fy " << fy;
                return false;
            }
        }
        return true;
    };
    pagetest::WithVectorsOnAndOff([&](bool) {
        // Target k has code (k + r) mod 16 and fx = base + k: over r every code meets every fx.
        for (uint32_t r = 0; r < 16; ++r) {
            uint64_t corners[4] = {};
            for (uint32_t k = 0; k < 64; ++k)
                for (int c = 0; c < 4; ++c) corners[c] |= uint64_t(((k + r) & 15) >> (3 - c) & 1) << (63 - k);
            for (uint32_t fy = 0; fy < 256; ++fy)
                for (uint32_t base = 0; base < 256; base += 64)
                    ASSERT_TRUE(check(corners, base << 24, fy << 24 | 0xFFFFFF, 1u << 24, 0));
        }
        pagetest::Lcg rng(5);
        const auto u32 = [&] { return rng.Next() << 16 ^ rng.Next(); };
        const auto word = [&] { return uint64_t(u32()) << 32 | u32(); };
        for (int n = 0; n < 3000; ++n) {
            const uint64_t corners[4] = {word(), word(), word(), word()};
            ASSERT_TRUE(check(corners, u32(), u32(), u32(), u32()));
        }
    });
}

// The antialiased turn of a 24-bit page renders the inside of each row eight targets at a time
// where the processor allows and one by one elsewhere (the page edges, the last columns, narrow
// pages); with the vector loops on and off it must give the bytes of the plain rule, pinned here
// on pages of random bytes at sizes and angles that put the groups against every edge.
TEST(Rotate, Antialiased24BitKeepsItsBytesWithAndWithoutVectors)
{
    struct Case {
        const char* what;
        int w, h;
        double angle;
        uint64_t smooth;    // RotateAntialiased on the whole canvas
        uint64_t crop;      // RotateAndCrop
    } cases[] = {
        {"5 x 4, too narrow for groups", 5, 4, 7, 0xe42e0254f085038ull, 0xbef7f48fe371560eull},
        {"6 x 40, the narrowest with groups", 6, 40, 3, 0xd584071e235e9b98ull, 0x802b9ea5bc1c11c2ull},
        {"17 x 9", 17, 9, -11.5, 0xf816c19167499bb1ull, 0xb4005809d55faeabull},
        {"64 x 48 at 0.3", 64, 48, 0.3, 0x336584cc20d4d463ull, 0xb9a62ed3d82102bdull},
        {"64 x 48 at -0.3", 64, 48, -0.3, 0xf84ddb6fb42e8f51ull, 0x424e311ffe4933d6ull},
        {"333 x 211 at 7.5", 333, 211, 7.5, 0x2908a3c35b97767dull, 0x76aaeb3f0a368405ull},
        {"333 x 211 at -7.5", 333, 211, -7.5, 0x31716df5d0f201c9ull, 0x395cd677c21e810full},
        {"101 x 257 at 12", 101, 257, 12, 0xf87dda70ad3c78ccull, 0xb1f1f62e8e5e25f1ull},
        {"101 x 257 at -12", 101, 257, -12, 0xc0055a0a66278b06ull, 0xcc31e8f93b0f801cull},
        {"255 x 97 at 33", 255, 97, 33, 0x9dbf9c0d45a91fe0ull, 0x9dbf9c0d45a91fe0ull},
        {"97 x 255 at -58", 97, 255, -58, 0x5347269c537ff876ull, 0x5347269c537ff876ull},
        {"80 x 60 at 89.8", 80, 60, 89.8, 0x7ef712910f41a0afull, 0xafbe00e0ad35e106ull},
        {"80 x 60 at 135", 80, 60, 135, 0xdab0c8de765781beull, 0xdab0c8de765781beull},
        {"80 x 60 at 180", 80, 60, 180, 0x440c7e8e3cc83b23ull, 0x440c7e8e3cc83b23ull},
        {"60 x 80 at -100", 60, 80, -100, 0x7ea6334475c5f86dull, 0x94ea7e2a8c3f52c8ull},
    };
    uint64_t seed = 301;
    for (const Case& c : cases) {
        pagetest::Lcg rng(seed++);
        Picture page = dorvane::MakeRgb24(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < 3 * c.w; ++x) page.Row(y)[x] = uint8_t(rng.Next() >> 7);
        pagetest::WithVectorsOnAndOff([&](bool) {
            SCOPED_TRACE(c.what);
            Picture smooth = page, crop = page;
            dorvane::RotateAntialiased(smooth, c.angle);
            dorvane::RotateAndCrop(crop, c.angle);
            EXPECT_EQ(pagetest::PixelSum(smooth), c.smooth) << std::hex << pagetest::PixelSum(smooth);
            EXPECT_EQ(pagetest::PixelSum(crop), c.crop) << std::hex << pagetest::PixelSum(crop);
        });
    }
}

TEST(Crop, RenderedWindowEqualsTurningAndCutting)
{
    for (const Picture& original : {Pattern24(230, 170), PatternBilevel(301, 207)})
        for (double a : {2.3, -7.9, 15.0}) {
            Picture direct = original;
            dorvane::RotateAndCrop(direct, a);
            Picture twoSteps = original;
            dorvane::RotateAntialiased(twoSteps, a);
            const dorvane::CanvasSize c = dorvane::FindCropSize(original.width, original.height, a);
            dorvane::ImageResizeCentred(twoSteps, c.width, c.height);
            EXPECT_EQ(direct.width, twoSteps.width);
            EXPECT_EQ(direct.bits, twoSteps.bits) << a;
        }
}

TEST(Crop, FastSearchEqualsTheDoubleLoop)
{
    const std::pair<int, int> sizes[] = {{50, 80}, {200, 120}, {301, 157}, {640, 480}, {1000, 30}, {30, 1000}, {7, 5}};
    const double angles[] = {0.0, 0.1, -0.3, 1.0, 2.5, -5.0, 9.8, 20.0, -30.0, 44.9, 45.0, 60.0, 87.5, 89.8, 90.0};
    for (auto [w, h] : sizes)
        for (double a : angles) {
            const dorvane::CanvasSize fast = dorvane::FindCropSize(w, h, a);
            const dorvane::CanvasSize slow = dorvane::FindCropSizeBruteForce(w, h, a);
            EXPECT_EQ(fast.width, slow.width) << w << "x" << h << " at " << a;
            EXPECT_EQ(fast.height, slow.height) << w << "x" << h << " at " << a;
        }
}

TEST(Crop, CroppedRectangleFitsThePage)
{
    const dorvane::CanvasSize c = dorvane::FindCropSize(2480, 3508, 2.0);
    ASSERT_GT(c.width, 0);
    const double e = 2.0 * std::numbers::pi / 180;
    EXPECT_NEAR(c.width * std::cos(e) + c.height * std::sin(e), 2480, 2.0);
    EXPECT_NEAR(c.height * std::cos(e) + c.width * std::sin(e), 3508, 2.0);
}

TEST(Crop, ResizeKeepsTheCentreAndFillsNewAreas)
{
    Picture p = Pattern24(10, 8);
    const Picture original = p;
    dorvane::ImageResizeCentred(p, 6, 4);  // from column 2, row 2
    ASSERT_EQ(p.width, 6);
    EXPECT_EQ(0, std::memcmp(p.Row(0), original.Row(2) + 3 * 2, 3 * 6));
    Picture q = original;
    dorvane::ImageResizeCentred(q, 14, 8);  // two new columns on each side
    EXPECT_EQ(q.Row(3)[0], 240);
    EXPECT_EQ(0, std::memcmp(q.Row(3) + 3 * 2, original.Row(3), 3 * 10));
    Picture r = original;
    dorvane::ImageResizeCentred(r, 0, 5);
    EXPECT_EQ(r.width, 10);
    Picture b = PatternBilevel(37, 9);
    const Picture bo = b;
    dorvane::ImageResizeCentred(b, 20, 9);  // from column 8: bit-aligned copy
    for (int x = 0; x < 20; ++x) EXPECT_EQ(b.BitAt(x, 4), bo.BitAt(x + 8, 4));
    Picture b2 = bo;
    dorvane::ImageResizeCentred(b2, 30, 9);  // from column 3: unaligned copy
    for (int x = 0; x < 30; ++x) EXPECT_EQ(b2.BitAt(x, 4), bo.BitAt(x + 3, 4));
}

}  // namespace
