// Tests of imageops/gaussian: the kernel taps, BlurLine's renormalised ends, GaussianSmooth
// against a column-by-column reference, depths and selections, SelectiveBlur and UnsharpMask.
#include "imageops/gaussian.h"

#include "image_fixtures.h"
#include "kit/row_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace fixtures;

namespace {

// GaussianSmooth as its steps read: BlurLine over every row, then over every gathered column.
void ReferenceBlur(const RasterImage& src, float radius, RasterImage& out)
{
    std::vector<float> k;
    const int n = MakeGaussianKernel(radius, k);
    const std::vector<float> t = MakeKernelLookup(k.data(), n);
    const int step = src.BitsPerPixel() / 8;
    const int32_t w = src.Width(), h = src.Height();
    RasterImage rows(src, false, false, false);
    for (int32_t y = 0; y < h; ++y) BlurLine(t.data(), k.data(), n, src.Row(y), rows.Row(y), w, step);
    out.CopyFrom(src, false, false, false);
    std::vector<uint8_t> a(size_t(h) * step), b(size_t(h) * step);
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) std::memcpy(&a[size_t(y) * step], rows.Row(y) + size_t(x) * step, size_t(step));
        BlurLine(t.data(), k.data(), n, a.data(), b.data(), h, step);
        for (int32_t y = 0; y < h; ++y) std::memcpy(out.Row(y) + size_t(x) * step, &b[size_t(y) * step], size_t(step));
    }
}

std::unique_ptr<RasterImage> Noise(int32_t w, int32_t h, int bpp, uint32_t seed)
{
    auto img = std::make_unique<RasterImage>(w, h, bpp);
    if (bpp == 8) img->SetGrayscalePalette();
    Lcg rng(seed);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img->Row(y);
        for (int32_t i = 0; i < w * bpp / 8; ++i) row[i] = uint8_t(rng.Next() % 4 == 0 ? 255 : rng.Next());
    }
    return img;
}

bool SamePixels(const RasterImage& a, const RasterImage& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.BitsPerPixel() == b.BitsPerPixel() &&
           std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

}  // namespace

TEST(Gaussian, KernelTaps)
{
    struct Case {
        const char* what;
        float radius;
        std::vector<float> expect;  // to 6 decimals
    } cases[] = {
        {"radius 0: one tap of 1", 0.0f, {1.0f}},
        {"radius 1 (Gaussian 3x3)", 1.0f, {0.331421f, 0.337158f, 0.331421f}},
        {"radius 2 (Gaussian 5x5)", 2.0f, {0.105064f, 0.262790f, 0.264292f, 0.262790f, 0.105064f}},
        {"radius -2 acts as 2", -2.0f, {0.105064f, 0.262790f, 0.264292f, 0.262790f, 0.105064f}},
    };
    for (const Case& c : cases) {
        std::vector<float> k;
        ASSERT_EQ(MakeGaussianKernel(c.radius, k), int(c.expect.size())) << c.what;
        for (size_t i = 0; i < k.size(); ++i) EXPECT_NEAR(k[i], c.expect[i], 5e-7) << c.what << " tap " << i;
    }
    std::vector<float> k5;
    ASSERT_EQ(MakeGaussianKernel(5.0f, k5), 11);
    EXPECT_NEAR(k5[0], 0.029641f, 5e-7);
    EXPECT_NEAR(k5[10], 0.029641f, 5e-7);
    EXPECT_NEAR(k5[4], 0.143141f, 5e-7);
    EXPECT_NEAR(k5[5], 0.143302f, 5e-7);
    EXPECT_NEAR(k5[6], 0.143141f, 5e-7);

    const std::vector<float> t = MakeKernelLookup(k5.data(), 11);
    EXPECT_EQ(t[5 * 256 + 200], 200.0f * k5[5]);
    EXPECT_EQ(t[0], 0.0f);
}

TEST(Gaussian, BlurLineEnds)
{
    std::vector<float> k;
    const int n = MakeGaussianKernel(1.0f, k);
    const std::vector<float> t = MakeKernelLookup(k.data(), n);
    struct Case {
        const char* what;
        std::vector<uint8_t> src;
        int step;
        std::vector<uint8_t> expect;
    } cases[] = {
        // End p = 0: (0.337158 * 100 + 0.331421 * 0) / 0.668579 = 50.43 -> 50.
        {"renormalised ends, middle from the table", {100, 0, 0, 0}, 1, {50, 33, 0, 0}},
        {"a line of one pixel keeps its value", {77}, 1, {77}},
        // Two pixels: 255 * 0.337158 / 0.668579 = 128.59 -> 129 and 255 * 0.331421 / 0.668579 = 126.41 -> 126.
        {"each byte position on its own (step 3)", {255, 0, 9, 0, 0, 9}, 3, {129, 0, 9, 126, 0, 9}},
        {"uniform stays uniform", {200, 200, 200, 200, 200}, 1, {200, 200, 200, 200, 200}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.src.size());
        BlurLine(t.data(), k.data(), n, c.src.data(), out.data(), int32_t(c.src.size()) / c.step, c.step);
        EXPECT_EQ(out, c.expect) << c.what;
    }
    // A line shorter than the kernel (radius 5, 11 taps, 5 pixels): uniform stays uniform.
    std::vector<float> k5;
    const int n5 = MakeGaussianKernel(5.0f, k5);
    const std::vector<float> t5 = MakeKernelLookup(k5.data(), n5);
    std::vector<uint8_t> in(5, 131), out(5);
    BlurLine(t5.data(), k5.data(), n5, in.data(), out.data(), 5, 1);
    EXPECT_EQ(out, in);
}

TEST(Gaussian, SmoothMatchesColumnByColumnReference)
{
    struct Case {
        const char* what;
        int32_t w, h;
        int bpp;
        float radius;
    } cases[] = {
        {"24 bits, radius 1", 23, 17, 24, 1.0f},
        {"24 bits, radius 2.5", 31, 40, 24, 2.5f},
        {"8-bit grey, radius 5, fewer rows than taps", 40, 6, 8, 5.0f},
        {"24 bits, large enough for several threads", 300, 200, 24, 2.0f},
        {"one row", 9, 1, 24, 1.0f},
        // Bands of rows and the exact sums where the single-precision ones are too close to call.
        {"24 bits, radius 5, several bands, width not a multiple of 32 bytes", 301, 157, 24, 5.0f},
        {"8-bit grey, radius 20 (41 taps)", 203, 190, 8, 20.0f},
        {"24 bits, radius 0.3 (3 taps, small end taps)", 77, 70, 24, 0.3f},
    };
    for (const bool vectors : {true, false}) {
        kitops::SetVectorUnits(vectors);
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (vectors ? "" : ", plain loops");
            auto img = Noise(c.w, c.h, c.bpp, uint32_t(c.w * 7 + c.h));
            RasterImage expect;
            ReferenceBlur(*img, c.radius, expect);
            ASSERT_TRUE(GaussianSmooth(*img, c.radius)) << what;
            EXPECT_EQ(img->BitsPerPixel(), c.bpp) << what;
            EXPECT_TRUE(SamePixels(*img, expect)) << what;
        }
    }
    kitops::SetVectorUnits(true);
}

// A row whose exact sum lies a hair below a half (200.4999...) where the single-precision sum
// lands on or above it (201): the quick sum must hand such a byte to the exact one.
TEST(Gaussian, FastSumGivesWayToTheExactSumAtAHalf)
{
    const uint8_t pattern[5] = {27, 214, 246, 222, 172};
    std::vector<float> k;
    ASSERT_EQ(MakeGaussianKernel(2.0f, k), 5);
    double exact = 0.0;
    for (int j = 0; j < 5; ++j) exact += double(float(pattern[j]) * k[size_t(j)]);
    ASSERT_LT(exact, 200.5) << "the fixture's point: a hair below the half";
    ASSERT_GT(exact, 200.499);
    for (const bool vectors : {true, false}) {
        kitops::SetVectorUnits(vectors);
        RasterImage img(85, 1, 8);  // 17 repeats: several 8-byte and 32-byte steps of the fast sums
        img.SetGrayscalePalette();
        for (int32_t x = 0; x < img.Width(); ++x) img.Row(0)[x] = pattern[x % 5];
        const bool ok = GaussianSmooth(img, 2.0f);
        kitops::SetVectorUnits(true);
        ASSERT_TRUE(ok);
        for (int32_t x = 2; x + 2 < img.Width(); ++x) {
            if (x % 5 != 2) continue;  // the pixel whose window is 27 214 [246] 222 172
            EXPECT_EQ(img.Row(0)[x], 200) << "pixel " << x << (vectors ? "" : ", plain loops");
        }
    }
}

TEST(Gaussian, SmoothPixels)
{
    // One white pixel on black under radius 1: a 3 x 3 block of 28 and 29.
    auto dot = Grey8({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 255, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    ASSERT_TRUE(GaussianSmooth(*dot, 1.0f));
    EXPECT_EQ(GridIndex(*dot), (Rows{{0, 0, 0, 0, 0}, {0, 28, 29, 28, 0}, {0, 29, 29, 29, 0}, {0, 28, 29, 28, 0}, {0, 0, 0, 0, 0}}));

    // Uniform pictures stay uniform, also where lines are shorter than the kernel.
    for (float radius : {1.0f, 2.0f, 5.0f}) {
        auto u = Rgb24({{0x336699, 0x336699, 0x336699, 0x336699, 0x336699}, {0x336699, 0x336699, 0x336699, 0x336699, 0x336699}});
        ASSERT_TRUE(GaussianSmooth(*u, radius));
        EXPECT_EQ(Grid24(*u), (Rows(2, std::vector<uint32_t>(5, 0x336699)))) << radius;
    }

    // Radius 0 leaves the picture as it is.
    auto n = Noise(13, 7, 24, 5);
    RasterImage before(*n);
    ASSERT_TRUE(GaussianSmooth(*n, 0.0f));
    EXPECT_TRUE(SamePixels(*n, before));

    // 8-bit grey is filtered on its indices: the same numbers as a grey 24-bit picture.
    auto grey = Noise(17, 9, 8, 8);
    auto rgb = std::make_unique<RasterImage>(*grey);
    ASSERT_TRUE(rgb->IncreaseBpp(24));
    ASSERT_TRUE(GaussianSmooth(*grey, 2.0f));
    ASSERT_TRUE(GaussianSmooth(*rgb, 2.0f));
    EXPECT_EQ(grey->BitsPerPixel(), 8);
    EXPECT_TRUE(grey->HasGrayPalette());
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 17; ++x) ASSERT_EQ(grey->PixelIndexAt(x, y), rgb->PixelColorAt(x, y).rgbRed);
}

TEST(Gaussian, PaletteImagesComeBack)
{
    struct Case {
        const char* what;
        int bpp;
        std::vector<uint32_t> palette;
    } cases[] = {
        {"1-bit black and white", 1, {0x000000, 0xFFFFFF}},
        {"4-bit colours", 4, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080}},
        {"4-bit identity grey ramp (0..15) goes through 24 bits too", 4,
         {0x000000, 0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707, 0x080808, 0x090909,
          0x0A0A0A, 0x0B0B0B, 0x0C0C0C, 0x0D0D0D, 0x0E0E0E, 0x0F0F0F}},
        {"8-bit colour palette", 8, {0x102030, 0xF0E0D0, 0x808080}},
    };
    for (const Case& c : cases) {
        const uint32_t last = uint32_t(c.palette.size() - 1);
        auto img = Indexed(c.bpp, c.palette, {{0, 0, 0, last, last}, {0, 0, last, last, last}, {0, last, last, last, 0}});
        ASSERT_TRUE(GaussianSmooth(*img, 1.0f)) << c.what;
        EXPECT_EQ(img->BitsPerPixel(), c.bpp) << c.what;
        for (size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_EQ(Word(img->PaletteEntry(uint32_t(i))), c.palette[i]) << c.what << " entry " << i;
        // Every blurred colour maps to its nearest entry: corners far from the edge keep theirs.
        EXPECT_EQ(img->PixelIndexAt(0, 2), 0u) << c.what;
        EXPECT_EQ(img->PixelIndexAt(4, 2), last) << c.what;
    }
}

TEST(Gaussian, SelectionDestinationAndAbort)
{
    // Only selected pixels change; the alpha plane stays.
    auto img = Noise(12, 10, 24, 3);
    ASSERT_TRUE(img->SelectionFillRect(2, 6, 7, 3, 255));
    ASSERT_TRUE(img->AlphaAllocate());
    img->SetAlphaAt(0, 0, 5);
    RasterImage before(*img), whole(*img);
    ASSERT_TRUE(GaussianSmooth(*img, 2.0f));
    whole.SelectionDiscard();
    ASSERT_TRUE(GaussianSmooth(whole, 2.0f));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool in = x >= 2 && x <= 7 && y >= 3 && y <= 6;
            ASSERT_EQ(Word(img->PixelColorAt(x, y)), Word((in ? whole : before).PixelColorAt(x, y))) << x << "," << y;
        }
    EXPECT_TRUE(img->HasSelection());
    EXPECT_EQ(img->AlphaAt(0, 0), 5);

    // With a destination the image keeps its pixels.
    auto src = Noise(9, 9, 24, 4);
    RasterImage keep(*src), dest;
    ASSERT_TRUE(GaussianSmooth(*src, 1.0f, &dest));
    EXPECT_TRUE(SamePixels(*src, keep));
    RasterImage expect;
    ReferenceBlur(keep, 1.0f, expect);
    EXPECT_TRUE(SamePixels(dest, expect));

    // A raised abort flag stops the passes; the call still succeeds and the flag stays.
    auto stop = Noise(9, 9, 24, 6);
    stop->SetAbortFlag(1);
    EXPECT_TRUE(GaussianSmooth(*stop, 1.0f));
    EXPECT_EQ(stop->AbortFlag(), 1);

    RasterImage empty;
    EXPECT_FALSE(GaussianSmooth(empty, 1.0f));
}

TEST(Gaussian, SelectiveBlur)
{
    // Threshold 128 or more deselects nothing: the result is GaussianSmooth's.
    auto img = Noise(20, 14, 24, 9);
    RasterImage plain(*img);
    ASSERT_TRUE(SelectiveBlur(*img, 1.0f, 128));
    ASSERT_TRUE(GaussianSmooth(plain, 1.0f));
    EXPECT_TRUE(SamePixels(*img, plain));
    EXPECT_FALSE(img->HasSelection()) << "no selection before, none after";

    // A flat grey field with one bright dot: the dot stands out (difference map far from 128)
    // and keeps its value; its neighbours are blurred towards it.
    Rows field(7, std::vector<uint32_t>(7, 100));
    field[3][3] = 200;
    auto dot = Grey8(field);
    ASSERT_TRUE(SelectiveBlur(*dot, 1.0f, 25));
    const Rows out = GridIndex(*dot);
    EXPECT_EQ(out[3][3], 200u);
    EXPECT_GT(out[3][2], 100u);
    EXPECT_EQ(out[0][0], 100u);

    // The image's own selection comes back; the destination form leaves the image alone.
    auto sel = Noise(10, 10, 24, 10);
    ASSERT_TRUE(sel->SelectionFillRect(1, 8, 8, 1, 255));
    RasterImage keep(*sel), dest;
    ASSERT_TRUE(SelectiveBlur(*sel, 1.0f, 200, &dest));
    EXPECT_TRUE(SamePixels(*sel, keep));
    ASSERT_TRUE(dest.HasSelection());
    EXPECT_EQ(GridSelection(dest), GridSelection(keep));

    // A 4-bit picture comes back with its depth and palette.
    auto pal = Indexed(4, {0x000000, 0xFFFFFF, 0xFF0000}, {{0, 1, 2, 1}, {1, 1, 2, 0}});
    ASSERT_TRUE(SelectiveBlur(*pal, 1.0f, 25));
    EXPECT_EQ(pal->BitsPerPixel(), 4);
    EXPECT_EQ(Word(pal->PaletteEntry(2)), 0xFF0000u);
}

TEST(Gaussian, UnsharpMask)
{
    // Threshold 0: every component is source + 0.5 (source - blurred), truncated and clamped.
    auto img = Noise(15, 11, 24, 12);
    RasterImage src(*img), blurred;
    ASSERT_TRUE(GaussianSmooth(src, 5.0f, &blurred));
    ASSERT_TRUE(UnsharpMask(*img, 5.0f, 0.5f, 0));
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t i = 0; i < 15 * 3; ++i) {
            const int s = src.Row(y)[i], b = blurred.Row(y)[i];
            const double v = s + 0.5 * (s - b);
            const int expect = v < 0 ? 0 : (v > 255 ? 255 : int(v));
            ASSERT_EQ(img->Row(y)[i], expect) << y << "," << i;
        }

    // Threshold 256: nothing reaches it, every pixel keeps its value.
    auto same = Noise(15, 11, 24, 13);
    RasterImage before(*same);
    ASSERT_TRUE(UnsharpMask(*same, 5.0f, 0.5f, 256));
    EXPECT_TRUE(SamePixels(*same, before));

    // An empty selection box fails without a text and leaves the picture (and its depth) alone.
    auto pal = Indexed(4, {0x000000, 0xFFFFFF}, {{0, 1}, {1, 0}});
    ASSERT_TRUE(pal->SelectionAllocate());
    EXPECT_FALSE(UnsharpMask(*pal, 1.0f, 0.5f, 0));
    EXPECT_STREQ(pal->LastErrorText(), "");
    EXPECT_EQ(pal->BitsPerPixel(), 4);

    // A palette picture comes back at its depth.
    auto four = Indexed(4, {0x000000, 0xFFFFFF, 0x808080}, {{0, 1, 2, 1}, {1, 2, 0, 0}});
    ASSERT_TRUE(UnsharpMask(*four, 1.0f, 1.0f, 0));
    EXPECT_EQ(four->BitsPerPixel(), 4);
}

// Threshold 25 keeps the difference map within 103..153. A centre c among neighbours of 100 has
// the difference 128 + trunc((801 c - 80000) / 800), truncated toward zero: 125 gives 153 and 74
// gives 128 - 25 = 103 (both blurred); 126 gives 154 and 73 gives 102 (both stand out and keep
// their values).
TEST(Gaussian, SelectiveBlurBounds)
{
    struct Case {
        const char* what;
        uint32_t centre;
        bool kept;
    } cases[] = {
        {"153: blurred", 125, false},
        {"154: kept", 126, true},
        {"103: blurred", 74, false},
        {"102: kept", 73, true},
    };
    for (const Case& c : cases) {
        Rows field(5, std::vector<uint32_t>(5, 100));
        field[2][2] = c.centre;
        auto img = Grey8(field);
        ASSERT_TRUE(SelectiveBlur(*img, 1.0f, 25)) << c.what;
        if (c.kept) EXPECT_EQ(img->PixelIndexAt(2, 2), c.centre) << c.what;
        else EXPECT_NE(img->PixelIndexAt(2, 2), c.centre) << c.what;
        EXPECT_EQ(img->PixelIndexAt(0, 0), 100u) << c.what;
    }
}
