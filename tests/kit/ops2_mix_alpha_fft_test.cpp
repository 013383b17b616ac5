// Tests of kit/mix, kit/alpha_ops and kit/fft: the mix operations and offsets, the Add Shadow
// sequence, StripAlpha's edges, masks and selections, and FFT2D's size and output rules.
#include "kit/alpha_ops.h"
#include "kit/fft.h"
#include "kit/mix.h"

#include "ops2_helpers.h"

#include <gtest/gtest.h>

using namespace ops2test;

TEST(Ops2Mix, PerChannelOperations)
{
    struct Case {
        const char* what;
        int op;
        int expect;  // red of dst 200 mixed with src 100
    } cases[] = {
        {"Add saturates", kOpAdd, 255},      {"And", kOpAnd, 200 & 100}, {"Xor", kOpXor, 200 ^ 100},
        {"Or", kOpOr, 200 | 100},            {"Sub", kOpSub, 100},       {"Screen", kOpScreen, 255 - 55 * 155 / 255},
        {"Avg", kOpAvg, 150},                {"DstCopy", kOpDstCopy, 200},
        {"SrcBlend with an opaque source", kOpSrcBlend, 100},
        {"Mask keeps dst where src is not white", kOpMask, 200},
        {"BlendAlpha, both opaque: src over dst", kOpBlendAlpha, 100},
    };
    for (const Case& c : cases) {
        auto dst = Rgb(1, 1, {200, 200, 200});
        auto src = Rgb(1, 1, {100, 100, 100});
        ASSERT_TRUE(Mix(*dst, *src, c.op, 0, 0, false)) << c.what;
        EXPECT_EQ(R(*dst, 0, 0), c.expect) << c.what;
    }
    auto dst = Rgb(1, 1, {200, 0, 0});
    auto white = Rgb(1, 1, {255, 255, 255});
    ASSERT_TRUE(Mix(*dst, *white, kOpMask, 0, 0, false));
    EXPECT_EQ(G(*dst, 0, 0), 255);
    EXPECT_FALSE(Mix(*dst, *white, 12, 0, 0, false));
    RasterImage none;
    EXPECT_FALSE(Mix(*dst, none, kOpAdd, 0, 0, false));
}

TEST(Ops2Mix, SrcCopyFillsTransparentPixelsFromTheOffsetSource)
{
    // dst: white is the transparent colour; src: distinct levels.
    auto dst = Rgb(3, 1, {255, 255, 255, 9, 9, 9, 255, 255, 255});
    dst->SetTransparentColor(MakeRgbQuad(255, 255, 255));
    dst->SetTransparentIndex(0);
    auto src = Grey(3, 1, {10, 20, 30});
    ASSERT_TRUE(Mix(*dst, *src, kOpSrcCopy, 1, 0, false));
    EXPECT_EQ(R(*dst, 0, 0), 20);   // takes src (1, 0)
    EXPECT_EQ(R(*dst, 1, 0), 9);    // not transparent: stays
    EXPECT_EQ(R(*dst, 2, 0), 255);  // src (3, 0) is outside: stays

    // Alpha 0 counts as transparent too; without a transparent index.
    auto d2 = Rgb(2, 1, {1, 1, 1, 2, 2, 2});
    d2->AlphaAllocate();
    d2->SetAlphaAt(1, 0, 0);
    auto s2 = Rgb(2, 1, {50, 50, 50, 60, 60, 60});
    ASSERT_TRUE(Mix(*d2, *s2, kOpSrcCopy, 0, 0, false));
    EXPECT_EQ(R(*d2, 0, 0), 1);
    EXPECT_EQ(R(*d2, 1, 0), 60);
}

TEST(Ops2Mix, OrIntoAGreyMaskInsideTheSelection)
{
    auto mask = Grey(2, 2, {0, 255, 16, 16});
    auto grey = Grey(2, 2, {3, 3, 1, 1});
    Select(*mask, [](int32_t x, int32_t y) { return !(x == 1 && y == 1); });
    ASSERT_TRUE(Mix(*mask, *grey, kOpOr, 0, 0, false));
    EXPECT_EQ(At(*mask, 0, 0), 3);
    EXPECT_EQ(At(*mask, 1, 0), 255);
    EXPECT_EQ(At(*mask, 0, 1), 17);
    EXPECT_EQ(At(*mask, 1, 1), 16);  // not selected
    EXPECT_TRUE(mask->HasGrayPalette());
    // Mixing an image with itself reads the unchanged picture.
    auto self = Grey(2, 1, {10, 20});
    ASSERT_TRUE(Mix(*self, *self, kOpAdd, 1, 0, false));
    EXPECT_EQ(At(*self, 0, 0), 30);
}

TEST(Ops2Mix, BlendAlphaPorterDuffOver)
{
    auto dst = Rgb(1, 1, {0, 0, 0});
    auto src = Rgb(1, 1, {255, 255, 255});
    src->AlphaAllocate();
    src->SetAlphaAt(0, 0, 128);
    ASSERT_TRUE(Mix(*dst, *src, kOpBlendAlpha, 0, 0, true));
    // ao = 128 + 255 * 127 / 255 = 255; c = 255 * 128 / 255 = 128.
    EXPECT_EQ(R(*dst, 0, 0), 128);
    ASSERT_TRUE(dst->HasAlpha());
    EXPECT_EQ(dst->AlphaAt(0, 0), 255);
}

TEST(Ops2Mix, AddShadowSequence)
{
    // Picture: a black pixel at (1, 1) on white. Mask M = 255 where the picture is white.
    auto w = Flat(4, 4, 24, 255);
    w->SetPixelColorAt(1, 1, MakeRgbQuad(0, 0, 0));
    const RgbQuad white = MakeRgbQuad(255, 255, 255);
    ASSERT_TRUE(SelectionFillMatchingColor(*w, white, 255));
    ASSERT_TRUE(w->HasSelection());
    RasterImage m;
    ASSERT_TRUE(SelectionToImage(*w, &m));
    w->SelectionDiscard();
    ASSERT_EQ(m.BitsPerPixel(), 8);
    EXPECT_TRUE(m.HasGrayPalette());
    EXPECT_EQ(At(m, 1, 1), 0);
    EXPECT_EQ(At(m, 2, 2), 255);
    // Recolour: value 0 becomes red through the palette.
    m.SetPaletteEntry(0, 200, 0, 0);
    w->SetTransparentColor(white);
    w->SetTransparentIndex(0);
    ASSERT_TRUE(Mix(*w, m, kOpSrcCopy, -1, 1, false));
    w->SetTransparentIndex(-1);
    // (2, 0) takes M at (1, 1): the shadow colour, one right and one below the black pixel.
    EXPECT_EQ(w->PixelColorAt(2, 0), MakeRgbQuad(200, 0, 0));
    EXPECT_EQ(w->PixelColorAt(1, 1), MakeRgbQuad(0, 0, 0));
    EXPECT_EQ(w->PixelColorAt(3, 3), white);
}

TEST(Ops2Alpha, StripAlphaEdges)
{
    struct Case {
        const char* what;
        int alpha, opacity, v, expect;
    } cases[] = {
        {"alpha 0 gives the transparent colour (white)", 0, 255, 77, 255},
        {"alpha 255, opacity 255: (255 + 255 v) >> 8 keeps 0", 255, 255, 0, 0},
        {"alpha 255, opacity 255: keeps 255", 255, 255, 255, 255},
        {"alpha 255, opacity 255: 100", 255, 255, 100, (255 + 255 * 100) >> 8},
        {"alpha 128, opacity 128: e = 64", 128, 128, 0, (255 * (256 - 64)) >> 8},
    };
    for (const Case& c : cases) {
        auto img = Rgb(1, 1, {c.v, c.v, c.v});
        img->AlphaAllocate();
        img->SetAlphaAt(0, 0, uint8_t(c.alpha));
        img->SetOpacity(uint8_t(c.opacity));
        img->SetTransparentColor(MakeRgbQuad(255, 255, 255));
        ASSERT_TRUE(StripAlpha(*img)) << c.what;
        EXPECT_EQ(R(*img, 0, 0), c.expect) << c.what;
        EXPECT_FALSE(img->HasAlpha()) << c.what;
        EXPECT_EQ(img->Opacity(), 255) << c.what;
    }
    // Opacity alone, no plane: e = opacity.
    auto o = Rgb(1, 1, {0, 0, 0});
    o->SetOpacity(0);
    o->SetTransparentColor(MakeRgbQuad(255, 255, 255));
    ASSERT_TRUE(StripAlpha(*o));
    EXPECT_EQ(R(*o, 0, 0), 255);
    // Palette image with palette alpha: comes back 24-bit.
    RasterImage p(2, 1, 8);
    p.SetPaletteEntry(1, 0, 0, 0, 0);
    p.SetPaletteEntry(2, 0, 0, 0, 255);
    p.SetPixelIndexAt(0, 0, 1);
    p.SetPixelIndexAt(1, 0, 2);
    p.EnablePaletteAlpha(true);
    p.SetTransparentColor(MakeRgbQuad(255, 255, 255));
    ASSERT_TRUE(StripAlpha(p));
    EXPECT_EQ(p.BitsPerPixel(), 24);
    EXPECT_EQ(R(p, 0, 0), 255);
    EXPECT_EQ(R(p, 1, 0), 0);
    // Palette image whose transparent index is a black entry: it flattens onto the stored colour
    // (white), not onto the entry of the index.
    RasterImage k(2, 1, 8);
    k.SetPaletteEntry(0, 0, 0, 0);
    k.SetPaletteEntry(1, 10, 20, 30);
    k.SetPixelIndexAt(0, 0, 0);
    k.SetPixelIndexAt(1, 0, 1);
    k.SetTransparentIndex(0);
    k.SetTransparentColor(MakeRgbQuad(255, 255, 255));
    ASSERT_EQ(k.TransparentColor(), MakeRgbQuad(0, 0, 0)) << "an index's colour is its palette entry";
    ASSERT_TRUE(k.AlphaAllocate());
    k.SetAlphaAt(0, 0, 0);
    k.SetAlphaAt(1, 0, 255);
    ASSERT_TRUE(StripAlpha(k));
    EXPECT_EQ(k.BitsPerPixel(), 24);
    EXPECT_EQ(k.PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(k.PixelColorAt(1, 0), MakeRgbQuad((255 + 255 * 10) >> 8, (255 + 255 * 20) >> 8, (255 + 255 * 30) >> 8));
    // Nothing to flatten: unchanged.
    auto n = Rgb(1, 1, {0, 0, 0});
    ASSERT_TRUE(StripAlpha(*n));
    EXPECT_EQ(R(*n, 0, 0), 0);
}

TEST(Ops2Alpha, MasksAndPlanes)
{
    // Left half alpha 0 -> white on the left in the 1-bit mask.
    auto img = Flat(4, 2, 24, 10);
    img->AlphaAllocate();
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) img->SetAlphaAt(x, y, 0);
    RasterImage mask;
    ASSERT_TRUE(GetTransparencyMask(*img, mask));
    ASSERT_EQ(mask.BitsPerPixel(), 1);
    EXPECT_EQ(mask.PaletteEntry(1), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(mask.PixelIndexAt(0, 1), 1);
    EXPECT_EQ(mask.PixelIndexAt(3, 0), 0);
    // A transparent index of a palette image.
    RasterImage pal(3, 1, 8);
    pal.SetPixelIndexAt(1, 0, 5);
    pal.SetTransparentIndex(5);
    ASSERT_TRUE(GetTransparencyMask(pal, mask));
    EXPECT_EQ(mask.PixelIndexAt(1, 0), 1);
    EXPECT_EQ(mask.PixelIndexAt(0, 0), 0);

    // Create from lightness: the grey image of the inverted picture (white pixel 0, black 255)
    // becomes the alpha plane, so white gives alpha 0 and black 255.
    auto src = Rgb(2, 1, {255, 255, 255, 0, 0, 0});
    auto tmp = Grey(2, 1, {0, 255});
    ASSERT_TRUE(AlphaFromImage(*src, *tmp));
    EXPECT_EQ(src->AlphaAt(0, 0), 0);
    EXPECT_EQ(src->AlphaAt(1, 0), 255);
    RasterImage a;
    ASSERT_TRUE(AlphaToImage(*src, a));
    EXPECT_EQ(At(a, 1, 0), 255);
    src->InvertAlpha();
    src->InvertAlpha();
    EXPECT_EQ(src->AlphaAt(1, 0), 255);
    RasterImage noAlpha(2, 2, 24);
    EXPECT_FALSE(AlphaToImage(noAlpha, a));

    // SelectionSet from a grey image; box recomputed. SelectionToImage in place.
    auto sel = Flat(3, 3, 24, 0);
    auto g = Grey(3, 3, {0, 0, 0, 0, 200, 0, 0, 0, 0});
    ASSERT_TRUE(SelectionSet(*sel, *g));
    EXPECT_TRUE(sel->SelectionContainsFast(1, 1));
    EXPECT_FALSE(sel->SelectionContainsFast(0, 0));
    EXPECT_EQ(sel->SelectionBounds(), (SelectionBox{1, 2, 2, 1}));
    ASSERT_TRUE(SelectionToImage(*sel, nullptr));
    EXPECT_EQ(sel->BitsPerPixel(), 8);
    EXPECT_EQ(At(*sel, 1, 1), 200);
    EXPECT_FALSE(sel->HasSelection());
    EXPECT_FALSE(SelectionToImage(*sel, nullptr));
}

TEST(Ops2Fft, SizeRules)
{
    RasterImage host;
    auto re = Flat(100, 60, 8, 128);
    ASSERT_TRUE(FFT2D(host, re.get(), nullptr, nullptr, nullptr, 1, true, false));
    EXPECT_EQ(re->Width(), 128);
    EXPECT_EQ(re->Height(), 64);
    auto direct = Flat(100, 60, 24, 128);
    RasterImage im(10, 10, 8);
    im.SetGrayscalePalette();
    ASSERT_TRUE(FFT2D(host, direct.get(), &im, nullptr, nullptr, 1, false, false));
    EXPECT_EQ(direct->Width(), 100);
    EXPECT_EQ(im.Width(), 100);  // resampled to the real part's size
    EXPECT_EQ(im.Height(), 60);
    EXPECT_EQ(direct->BitsPerPixel(), 8);
    EXPECT_TRUE(direct->HasGrayPalette());
    EXPECT_FALSE(FFT2D(host, nullptr, nullptr, nullptr, nullptr, 1, true, false));
    EXPECT_FALSE(FFT2D(host, re.get(), nullptr, nullptr, nullptr, 2, true, false));
}

TEST(Ops2Fft, OutputScaling)
{
    // 16 x 16: s = 1. A constant level 200 (value 72): the DC term is the mean.
    RasterImage host;
    auto re = Flat(16, 16, 8, 200);
    RasterImage im(16, 16, 8);
    im.SetGrayscalePalette();
    im.FillPixels(128);
    ASSERT_TRUE(FFT2D(host, re.get(), &im, nullptr, nullptr, 1, true, false));
    EXPECT_EQ(At(*re, 0, 0), 200);
    EXPECT_EQ(At(*re, 5, 3), 128);
    EXPECT_EQ(At(im, 0, 0), 128);
    // Inverse of that (s = 1): the constant comes back.
    ASSERT_TRUE(FFT2D(host, re.get(), &im, nullptr, nullptr, -1, true, false));
    EXPECT_EQ(At(*re, 7, 9), 200);
    EXPECT_EQ(At(im, 7, 9), 128);
    // Magnitude (s = 4): |72| -> 4 * (3 + ln 72) = 29.1 clipped? no: 4 * 7.28 = 29; zero -> 0;
    // phase of a positive real number 128.
    auto m = Flat(16, 16, 8, 200);
    RasterImage dr, di;
    ASSERT_TRUE(FFT2D(host, m.get(), nullptr, &dr, &di, 1, false, true));
    EXPECT_EQ(At(dr, 0, 0), int(4 * (3 + std::log(72.0))));
    EXPECT_EQ(At(dr, 1, 0), 0);
    EXPECT_EQ(At(di, 0, 0), 128);
    EXPECT_EQ(At(*m, 0, 0), 200);  // with destinations the sources stay
}

TEST(Ops2Fft, ExactZerosOnEverySize)
{
    // A flat picture has one non-zero bin, the DC term; every other bin is 0 exactly, so its
    // real and imaginary levels are 128, and so is its phase, whatever the side lengths.
    struct Case {
        const char* what;
        int32_t w, h;
        int direction;
        bool magnitude;
    };
    const Case cases[] = {
        {"101 x 61", 101, 61, 1, false},        {"101 x 61, magnitude", 101, 61, 1, true},
        {"primes 97 x 89", 97, 89, 1, false},   {"primes 97 x 89, magnitude", 97, 89, 1, true},
        {"primes 97 x 89, inverse", 97, 89, -1, false},
        {"a prime row 257 x 3, magnitude", 257, 3, 1, true},
        {"powers of two 64 x 32", 64, 32, 1, false},
    };
    for (const Case& c : cases) {
        RasterImage host;
        auto re = Flat(c.w, c.h, 8, 30);  // value -98
        RasterImage im(c.w, c.h, 8);
        im.SetGrayscalePalette();
        im.FillPixels(128);
        ASSERT_TRUE(FFT2D(host, re.get(), &im, nullptr, nullptr, c.direction, false, c.magnitude)) << c.what;
        ASSERT_EQ(re->Width(), c.w) << c.what;
        int wrong = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                if (x == 0 && y == 0) continue;
                const int want = c.magnitude ? 0 : 128;
                wrong += At(*re, x, y) != want || At(im, x, y) != 128;
            }
        EXPECT_EQ(wrong, 0) << c.what;
        // The DC term: the mean -98 forward (level 128 - 98 s clipped to 0), its phase 0.
        EXPECT_EQ(At(im, 0, 0), 128) << c.what;
    }
}

TEST(Ops2Planes, MemberPrimitivesTheOperationsRelyOn)
{
    // Grey level of a colour: (R*306 + G*601 + B*117) >> 10.
    auto img = Rgb(3, 1, {255, 0, 0, 254, 254, 254, 255, 255, 255});
    EXPECT_EQ(img->PixelGrayAt(0, 0), 76);
    EXPECT_EQ(img->PixelGrayAt(1, 0), 254);
    EXPECT_EQ(img->PixelGrayAt(2, 0), 255);
    // Matching-colour selection creates the plane; SelectionReset(0) empties it and its box.
    ASSERT_TRUE(SelectionFillMatchingColor(*img, MakeRgbQuad(255, 255, 255, 77), 255));
    EXPECT_EQ(img->SelectionBounds(), (SelectionBox{2, 1, 3, 0}));
    ASSERT_TRUE(img->SelectionReset(0));
    EXPECT_TRUE(img->HasSelection());
    EXPECT_FALSE(img->SelectionContainsFast(2, 0));
    img->SelectionDiscard();
    EXPECT_FALSE(img->HasSelection());
    img->FillPixels(0);
    EXPECT_EQ(img->PixelGrayAt(2, 0), 0);
}
