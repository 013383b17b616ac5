// The fast operations against a plain reading of their rules, written here pixel by pixel from
// the descriptions in the headers, with the vector loops on and off: bilinear rotation, area
// reduction, Floyd-Steinberg, the threshold's contrast mask (two convolutions) and the
// equalisation's luminance count. The golden fingerprints pin the same bytes; these checks
// pin them to the rules, so that a changed fast path cannot pass by a refreshed fingerprint.
#include "kit/dither.h"
#include "kit/filters.h"
#include "kit/geometry.h"
#include "kit/histogram.h"
#include "kit/row_ops.h"

#include "golden_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace golden;

namespace {

// Runs body with the vector loops on, then off; they are on again afterwards, also when an
// assertion ends the body early.
template <class Body>
void WithVectorsOnAndOff(Body body)
{
    struct Restore {
        ~Restore() { kitops::SetVectorUnits(true); }
    } restore;
    // On first, then off, so every body sees both modes and the plain-loops pass runs last.
    for (const bool vectors : {true, false}) {
        kitops::SetVectorUnits(vectors);
        body(vectors ? std::string("vectors") : std::string("plain loops"));
    }
}

// Bytes per row that hold pixels (no padding).
size_t PixelBytes(const RasterImage& img)
{
    // Rounds bits up to whole bytes: a 1-bit row of 10 pixels gives (10 + 7) / 8 = 2, so bytes of
    // row padding after them are never compared.
    return (size_t(img.Width()) * size_t(img.BitsPerPixel()) + 7) / 8;
}

// The first differing byte, or "" when the pixels are the same.
std::string FirstDifference(const RasterImage& got, const RasterImage& want)
{
    // Size and depth are checked first so the byte loop below never indexes past the end of the
    // shorter row.
    if (got.Width() != want.Width() || got.Height() != want.Height() || got.BitsPerPixel() != want.BitsPerPixel())
        return "different size or depth";
    // Compared through Row(y), one row at a time; in a 1-bit row the spare bits of a partly filled
    // last byte are compared too.
    for (int32_t y = 0; y < got.Height(); ++y)
        for (size_t i = 0; i < PixelBytes(got); ++i)
            if (got.Row(y)[i] != want.Row(y)[i])
                return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
                       std::to_string(got.Row(y)[i]) + " instead of " + std::to_string(want.Row(y)[i]);
    // The empty string is the value the tests expect with EXPECT_EQ, so a failure message shows
    // the first differing byte.
    return "";
}

// ---- Convolve: S over the taps inside, W their cells, T all cells (filters.h) ----------------

void PlainConvolve(const RasterImage& src, const int32_t* k, int size, int32_t divisor, int32_t offset, RasterImage& out)
{
    // Copying first gives out the size, depth and palette of src; every channel byte is then
    // overwritten below.
    out.CopyFrom(src);
    const int32_t w = src.Width(), h = src.Height();
    const int ch = src.BitsPerPixel() / 8;  // 8-bit grey works on its indices
    const int half = size / 2;
    // Sum of all taps: 0 for the edge kernel, 9 for the box, 7 for the sharpen, 81 for the 5 x 5
    // blur.
    int64_t total = 0;
    for (int i = 0; i < size * size; ++i) total += k[i];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                int64_t s = 0, inside = 0;
                for (int ky = 0; ky < size; ++ky)
                    for (int kx = 0; kx < size; ++kx) {
                        const int32_t sx = x + kx - half, sy = y + half - ky;  // the first row is the top
                        // Taps outside the picture are dropped, not clamped or mirrored, and
                        // inside sums only the weights of the taps that remain.
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                        s += int64_t(k[ky * size + kx]) * src.Row(sy)[size_t(sx) * ch + c];
                        inside += k[ky * size + kx];
                    }
                int64_t r;
                // At a corner of the 3 x 3 box only 4 taps land inside: inside = 4, total = 9,
                // divisor 9, so r = s * 9 / (9 * 4), the mean of the four pixels. The edge kernel
                // at a border has total 0, so r is just the offset. Inside the picture a divisor
                // of -81 with offset 255 gives 255 minus the mean, with the division truncating
                // toward zero.
                if (divisor == 0 || inside == 0) r = offset + s;
                else if (inside == total) r = offset + s / divisor;
                else r = offset + s * total / (int64_t(divisor) * inside);
                // Clamped before the cast so -5 becomes 0 and 300 becomes 255 instead of wrapping.
                out.Row(y)[size_t(x) * ch + c] = uint8_t(std::clamp<int64_t>(r, 0, 255));
            }
}

TEST(PlainRules, ConvolveAndTheContrastMask)
{
    static constexpr int32_t kEdge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    static constexpr int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The taps sum to 19 - 12 = 7, the divisor this kernel is used with.
    static constexpr int32_t kSharpen[9] = {-1, -2, -1, -2, 19, -2, -1, -2, -1};
    static constexpr int32_t kBlur5[25] = {1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 9, 6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1};
    struct Row {
        const char* what;
        bool page;
        const int32_t* kernel;
        int size;
        int32_t divisor, offset;
    } rows[] = {
        {"edge density, grey", true, kEdge, 3, 1, 0},
        {"box mean, grey", true, kBox, 3, 9, 0},
        {"edge density, colour", false, kEdge, 3, 1, 0},
        {"box mean, colour", false, kBox, 3, 9, 0},
        {"sharpen with an offset, colour", false, kSharpen, 3, 7, 3},
        {"5 x 5 blur, grey", true, kBlur5, 5, 81, 0},
        {"5 x 5 blur, negative divisor, colour", false, kBlur5, 5, -81, 255},
    };
    WithVectorsOnAndOff([&](const std::string& how) {
        for (const Row& r : rows) {
            // A fresh picture for each row, because Convolve overwrites img and the expected image
            // must come from the untouched one.
            RasterImage img = r.page ? GoldenPage(203, 61) : GoldenPhoto(157, 43);
            RasterImage want;
            PlainConvolve(img, r.kernel, r.size, r.divisor, r.offset, want);
            ASSERT_TRUE(Convolve(img, r.kernel, r.size, r.divisor, r.offset)) << r.what;
            EXPECT_EQ(FirstDifference(img, want), "") << r.what << ", " << how;
        }
        // The threshold's contrast mask: the edge density of the grey picture, then its box mean.
        RasterImage mask = GoldenPage(251, 97);
        RasterImage step, want;
        // Both passes are chained the same way in the plain reading and in Convolve: the box mean
        // reads the first pass's clamped output, so any difference in the first pass carries into
        // the second.
        PlainConvolve(mask, kEdge, 3, 1, 0, step);
        PlainConvolve(step, kBox, 3, 9, 0, want);
        ASSERT_TRUE(Convolve(mask, kEdge, 3, 1, 0));
        ASSERT_TRUE(Convolve(mask, kBox, 3, 9, 0));
        EXPECT_EQ(FirstDifference(mask, want), "") << "contrast mask, " << how;
    });
}

// ---- QIShrink: the exact area mean, rounded to nearest (geometry.h) -------------------------

// Overlap of destination pixel i (covering [i src, (i + 1) src)) with source pixel k (covering
// [k dst, (k + 1) dst)), in 1/dst pixel.
int64_t Overlap(int64_t i, int64_t k, int64_t src, int64_t dst)
{
    // Both lengths are scaled to a common unit so the ends are whole numbers. Shrinking 4 pixels
    // to 3: destination 0 covers [0, 4), source 0 covers [0, 3) and source 1 [3, 6), giving
    // weights 3 and 1 that sum to 4.
    return std::max<int64_t>(0, std::min((i + 1) * src, (k + 1) * dst) - std::max(i * src, k * dst));
}

void PlainAreaMean(const RasterImage& src, int32_t nw, int32_t nh, RasterImage& out)
{
    const int32_t w = src.Width(), h = src.Height();
    const int ch = src.BitsPerPixel() / 8;
    ASSERT_TRUE(out.Create(nw, nh, src.BitsPerPixel()));
    // A one-channel result gets a grey palette so that its indices read as grey levels, as in the
    // source.
    if (ch == 1) out.SetGrayscalePalette();
    const int64_t all = int64_t(w) * h;  // the weights of one destination pixel sum to this
    for (int32_t y = 0; y < nh; ++y)
        for (int32_t x = 0; x < nw; ++x)
            for (int c = 0; c < ch; ++c) {
                int64_t s = 0;
                for (int32_t sy = 0; sy < h; ++sy) {
                    const int64_t wy = Overlap(y, sy, h, nh);
                    // Rows that do not overlap the destination row are skipped; columns are still
                    // tested one by one.
                    if (wy == 0) continue;
                    for (int32_t sx = 0; sx < w; ++sx) {
                        const int64_t wx = Overlap(x, sx, w, nw);
                        if (wx) s += wx * wy * src.Row(sy)[size_t(sx) * ch + c];
                    }
                }
                // (2s + all) / (2 all) rounds s / all half up: all = 4, s = 42 gives 88 / 8 = 11,
                // where 42 / 4 = 10.5.
                out.Row(y)[size_t(x) * ch + c] = uint8_t((2 * s + all) / (2 * all));
            }
}

TEST(PlainRules, AreaReduction)
{
    struct Row {
        const char* what;
        bool page;
        int32_t w, h, nw, nh;
    } rows[] = {
        {"colour, by about a quarter", false, 157, 103, 39, 26},
        {"colour, odd factors", false, 157, 103, 100, 71},
        {"colour, rows only", false, 157, 103, 157, 20},
        {"grey, by about a third", true, 203, 131, 67, 44},
        {"grey, to one pixel", true, 203, 131, 1, 1},
    };
    WithVectorsOnAndOff([&](const std::string& how) {
        for (const Row& r : rows) {
            RasterImage img = r.page ? GoldenPage(r.w, r.h) : GoldenPhoto(r.w, r.h);
            RasterImage want;
            PlainAreaMean(img, r.nw, r.nh, want);
            ASSERT_TRUE(QIShrink(img, r.nw, r.nh)) << r.what << ": " << img.LastErrorText();
            EXPECT_EQ(FirstDifference(img, want), "") << r.what << ", " << how;
        }
    });
}

// ---- Floyd-Steinberg: the serial scan of dither.cpp's note 1 --------------------------------

void PlainFloydSteinberg(const RasterImage& src, RasterImage& out)
{
    const int32_t w = src.Width(), h = src.Height();
    ASSERT_TRUE(out.Create(w, h, 1));
    // One row more than the picture so the last row's downward error has a place to land without a
    // bounds check.
    std::vector<float> acc(size_t(w) * size_t(h + 1), 0.0f);  // error reaching each screen pixel
    auto at = [&](int32_t x, int32_t r) -> float& { return acc[size_t(r) * size_t(w) + size_t(x)]; };
    for (int32_t r = 0; r < h; ++r) {  // screen rows, top first
        // Screen row r is stored row h - 1 - r, so the scan runs top first on screen while the
        // stored rows count up from the bottom.
        const int32_t y = h - 1 - r;
        for (int32_t x = 0; x < w; ++x) {
            const RgbQuad c = src.PixelColorAt(x, y);
            // The same weights as PixelGrayAt, shifted by 10 bits.
            const int grey = (c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10;
            const float v = float(grey) + at(x, r);
            const bool white = v >= 128.0f;
            // Grey 100 with no incoming error turns black with e = 100; the right neighbour gets
            // 43.75, below-left 18.75, below 31.25 and below-right 6.25, 100 in all.
            const float e = v - (white ? 255.0f : 0.0f);
            out.SetPixelIndexFast(x, y, white ? 1 : 0);
            // Every row is scanned left to right; at the left and right edges the share that would
            // leave the picture is dropped, not passed on.
            if (x + 1 < w) at(x + 1, r) += (e * 7.0f) / 16.0f;
            if (x > 0) at(x - 1, r + 1) += (e * 3.0f) / 16.0f;
            at(x, r + 1) += (e * 5.0f) / 16.0f;
            if (x + 1 < w) at(x + 1, r + 1) += (e * 1.0f) / 16.0f;
        }
    }
}

TEST(PlainRules, FloydSteinberg)
{
    WithVectorsOnAndOff([&](const std::string& how) {
        for (const bool page : {true, false}) {
            RasterImage img = page ? GoldenPage(211, 67) : GoldenPhoto(157, 59);
            RasterImage want;
            PlainFloydSteinberg(img, want);
            ASSERT_TRUE(Dither(img, kDitherFloydSteinberg)) << img.LastErrorText();
            ASSERT_EQ(img.BitsPerPixel(), 1);
            // Compared by pixel index rather than by bytes, so spare bits at the end of a 1-bit
            // row cannot cause a mismatch.
            for (int32_t y = 0; y < img.Height(); ++y)
                for (int32_t x = 0; x < img.Width(); ++x)
                    ASSERT_EQ(img.PixelIndexAt(x, y), want.PixelIndexAt(x, y))
                        << (page ? "grey page" : "photo") << ", " << how << ", pixel " << x << "," << y;
        }
    });
}

// ---- RotateByAngle, bilinear: rotate.cpp's note 2 and geometry.h's G3, G3a, G4 ---------------

void PlainBilinearTurn(const RasterImage& src, double degrees, bool keepSize, RasterImage& out)
{
    const int32_t w = src.Width(), h = src.Height();
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    int32_t dw = w, dh = h;
    if (!keepSize) {
        // The bounding box of the turned picture, less 1e-6 so that a size that is whole up to
        // rounding error does not grow by one: 157 x 103 at 7 degrees gives 168.38 x 121.37, so
        // 169 x 122.
        dw = std::max(1, int32_t(std::ceil(w * std::fabs(c) + h * std::fabs(s) - 1e-6)));
        dh = std::max(1, int32_t(std::ceil(w * std::fabs(s) + h * std::fabs(c) - 1e-6)));
    }
    ASSERT_TRUE(out.Create(dw, dh, 24));
    // Centres of the middle pixel: a width of 157 gives 78.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double dcx = (dw - 1) / 2.0, dcy = (dh - 1) / 2.0;
    const uint8_t white[3] = {255, 255, 255};  // no transparent colour, none passed
    auto tap = [&](int64_t x, int64_t y) -> const uint8_t* {
        if (x < 0 || y < 0 || x >= w || y >= h) return white;
        return src.Row(int32_t(y)) + size_t(x) * 3;
    };
    for (int32_t Y = 0; Y < dh; ++Y)
        for (int32_t X = 0; X < dw; ++X) {
            // Inverse mapping: each destination pixel is turned back about the two centres to find
            // the source point it samples.
            const double sx = (cx - (Y - dcy) * s) + (X - dcx) * c;
            const double sy = (cy + (Y - dcy) * c) + (X - dcx) * s;
            // Fixed point with 8 fraction bits, rounded to the nearest 1/256: sx = 10.3 gives nx =
            // 2637, x0 = 10, px = 77. The shift rounds toward minus infinity, so sx = -0.25 gives
            // x0 = -1 and px = 192.
            const int64_t nx = int64_t(std::floor(sx * 256 + 0.5)), ny = int64_t(std::floor(sy * 256 + 0.5));
            const int64_t x0 = nx >> 8, y0 = ny >> 8;
            const uint32_t px = uint32_t(nx & 255), py = uint32_t(ny & 255);
            const uint8_t *a = tap(x0, y0), *b = tap(x0 + 1, y0), *cc = tap(x0, y0 + 1), *d = tap(x0 + 1, y0 + 1);
            for (int k = 0; k < 3; ++k) {
                const uint32_t lo = a[k] * (256 - px) + b[k] * px;
                const uint32_t hi = cc[k] * (256 - px) + d[k] * px;
                // Each axis's weights sum to 256, so the total is at most 255 * 65536, and adding
                // 32768 rounds half up at the 16-bit shift.
                out.Row(Y)[size_t(X) * 3 + k] = uint8_t((lo * (256 - py) + hi * py + 32768) >> 16);
            }
        }
}

TEST(PlainRules, BilinearRotation)
{
    struct Row {
        const char* what;
        float degrees;
        bool keepSize;
    } rows[] = {
        {"7 degrees, canvas grown", 7.0f, false},
        {"-7 degrees, same size", -7.0f, true},
        {"33.3 degrees, canvas grown", 33.3f, false},
        {"181.5 degrees, same size", 181.5f, true},
    };
    WithVectorsOnAndOff([&](const std::string& how) {
        for (const Row& r : rows) {
            RasterImage img = GoldenPhoto(157, 103);
            RasterImage want;
            // Only the plain turn gets the angle folded into [0, 360); RotateByAngle gets the raw
            // value, so -7 reaching the plain turn as 353 must give the same bytes.
            double deg = std::fmod(double(r.degrees), 360.0);
            if (deg < 0) deg += 360.0;
            PlainBilinearTurn(img, deg, r.keepSize, want);
            ASSERT_TRUE(RotateByAngle(img, r.degrees, nullptr, kInterpBilinear, kOverflowBackground, nullptr, true,
                                      r.keepSize))
                << r.what << ": " << img.LastErrorText();
            EXPECT_EQ(FirstDifference(img, want), "") << r.what << ", " << how;
        }
    });
}

// ---- HistogramEqualize: the luminance count and the table on Y (histogram.h) ----------------

void PlainEqualize(const RasterImage& src, RasterImage& out)
{
    out.CopyFrom(src);
    const int32_t w = src.Width(), h = src.Height();
    int64_t count[256] = {};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) ++count[RasterImage::RgbToYuv(src.PixelColorAt(x, y)).rgbRed];
    const int64_t n = int64_t(w) * h;
    int64_t cum[256], run = 0, cumMin = 0;
    for (int i = 0; i < 256; ++i) {
        run += count[i];
        cum[i] = run;
        // cumMin is the first non-zero cumulative count, the number of pixels at the darkest level
        // present.
        if (cumMin == 0) cumMin = run;
    }
    // A flat picture gives cumMin = n, and the division below would be by zero.
    ASSERT_LT(cumMin, n) << "the picture must not be flat";
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            RgbQuad yuv = RasterImage::RgbToYuv(src.PixelColorAt(x, y));
            // With n = 100 and cumMin = 10, a level whose cumulative count is 55 maps to 45 * 255
            // / 90 = 127; the darkest level present maps to 0 and the brightest to 255, while U
            // and V are kept as they were.
            yuv.rgbRed = uint8_t(std::clamp<int64_t>((cum[yuv.rgbRed] - cumMin) * 255 / (n - cumMin), 0, 255));
            out.SetPixelColorAt(x, y, RasterImage::YuvToRgb(yuv));
        }
}

TEST(PlainRules, EqualisationCountsAndMapsLuminance)
{
    WithVectorsOnAndOff([&](const std::string& how) {
        for (const int32_t w : {157, 8, 9, 31}) {  // rows that end inside a vector step, and rows of one step
            RasterImage img = GoldenPhoto(w, 47);
            RasterImage want;
            PlainEqualize(img, want);
            ASSERT_TRUE(HistogramEqualize(img)) << img.LastErrorText();
            EXPECT_EQ(FirstDifference(img, want), "") << "width " << w << ", " << how;
        }
    });
}

}  // namespace
