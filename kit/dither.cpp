// dither.cpp: dithering a RasterImage to black and white.
//
//   Dither   error diffusion (Floyd-Steinberg, Burkes, Stucki, Jarvis-Judice-Ninke, Sierra,
//            Stevenson-Arce) and ordered dithers (a clustered-dot screen, Bayer 4, 8, 16)
#include "kit/dither.h"

#include "kit/geometry_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// One error-diffusion kernel: the share of the error that goes to (dx, dy) (dy rows further
// down the screen) is weight / divisor.
struct Tap {
    int dx, dy, weight;
};
struct Diffusion {
    const Tap* taps;
    int count;
    int divisor;
};

// Published weights (Floyd-Steinberg's have a path of their own, DiffuseFloydSteinberg).
constexpr Tap kBurkes[] = {{1, 0, 8}, {2, 0, 4},
                           {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}};
constexpr Tap kStucki[] = {{1, 0, 8}, {2, 0, 4},
                           {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                           {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}};
constexpr Tap kJarvisJudiceNinke[] = {{1, 0, 7}, {2, 0, 5},
                                      {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                                      {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}};
constexpr Tap kSierra[] = {{1, 0, 5}, {2, 0, 3},
                           {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                           {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}};
// Stevenson and Arce's kernel for a hexagonal grid, used on the square grid as usual.
constexpr Tap kStevensonArce[] = {{2, 0, 32},
                                  {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16},
                                  {-2, 2, 12}, {0, 2, 26}, {2, 2, 12},
                                  {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}};

template <size_t N>
constexpr Diffusion Make(const Tap (&t)[N], int divisor)
{
    return Diffusion{t, int(N), divisor};
}

// The 4x4 clustered-dot screen: thresholds grow in a spiral from the middle, so pixels of one
// level gather into round dots (a halftone look), unlike Bayer's dispersed order.
constexpr uint8_t kClustered4[16] = {12, 5, 6, 13,
                                     4, 0, 1, 7,
                                     11, 3, 2, 8,
                                     15, 10, 9, 14};

// Bayer's recursive order: M(2n) = [4M + 0, 4M + 2; 4M + 3, 4M + 1].
std::vector<uint16_t> BayerMatrix(int n)
{
    std::vector<uint16_t> m(1, 0);
    for (int size = 1; size < n; size *= 2) {
        std::vector<uint16_t> next(size_t(4) * size * size);
        const int s2 = size * 2;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint16_t v = uint16_t(4 * m[size_t(y) * size + x]);
                next[size_t(y) * s2 + x] = v;
                next[size_t(y) * s2 + x + size] = uint16_t(v + 2);
                next[size_t(y + size) * s2 + x] = uint16_t(v + 3);
                next[size_t(y + size) * s2 + x + size] = uint16_t(v + 1);
            }
        }
        m.swap(next);
    }
    return m;
}

// Grey levels of one stored row.
void GreyRow(const RasterImage& img, int32_t y, const uint8_t* table, uint8_t* out)
{
    const int32_t w = img.Width();
    const uint8_t* s = img.Row(y);
    switch (img.BitsPerPixel()) {
    case 24:
        for (int32_t x = 0; x < w; ++x, s += 3) out[x] = uint8_t((s[2] * 306 + s[1] * 601 + s[0] * 117) >> 10);
        break;
    case 8:
        for (int32_t x = 0; x < w; ++x) out[x] = table[s[x]];
        break;
    default:
        for (int32_t x = 0; x < w; ++x) out[x] = table[img.PixelIndexAtFast(x, y)];
        break;
    }
}

inline void SetBit(uint8_t* row, int32_t x)
{
    row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
}

// Notes:
//  1. A pixel becomes white when its grey level plus the error that reached it is >= 128;
//     its error (value - 0 or value - 255) is shared among the kernel's taps in single
//     precision; shares that fall outside the picture are dropped.
//  2. Screen row r (0 at the top) is stored row h - 1 - r.
bool Diffuse(RasterImage& img, const Diffusion& k, const uint8_t* table, RasterImage& out)
{
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    constexpr int kMargin = 3, kRows = 4;
    const size_t bw = size_t(w) + 2 * kMargin;
    std::vector<float> err;
    std::vector<uint8_t> grey;
    try {
        err.assign(bw * kRows, 0.0f);
        grey.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to dither");
    }
    for (int32_t r = 0; r < h; ++r) {
        if (!img.ReportRow(r, h)) return false;
        const int32_t y = h - 1 - r;
        GreyRow(img, y, table, grey.data());
        float* cur = &err[size_t(r % kRows) * bw + kMargin];
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const float v = float(grey[size_t(x)]) + cur[x];
            float e;
            if (v >= 128.0f) {
                SetBit(dst, x);
                e = v - 255.0f;
            } else {
                e = v;
            }
            for (int t = 0; t < k.count; ++t) {
                const Tap& tap = k.taps[t];
                if (r + tap.dy >= h) continue;
                float* row = &err[size_t((r + tap.dy) % kRows) * bw + kMargin];
                row[x + tap.dx] += e * float(tap.weight) / float(k.divisor);
            }
        }
        std::fill(cur - kMargin, cur - kMargin + bw, 0.0f);
    }
    return true;
}

// Floyd-Steinberg, the common case (7/16 right; 3/16, 5/16, 1/16 below left, below, below
// right), with the same single-precision operations as Diffuse on the same values (note 1
// there), arranged so that only what must be serial is:
//  - the error arriving from the row above is complete before a row starts, so the row is one
//    serial loop over v = grey + (above[x] + (e(x - 1) * 7) / 16) and the choice of the pixel,
//    storing each pixel's error;
//  - then the next row's accumulator is formed for all x at once, in the order the serial scan
//    adds the shares: ((0 + (e(x - 1) * 1) / 16) + (e(x) * 5) / 16) + (e(x + 1) * 3) / 16, shares
//    from outside the row being 0 (adding 0 changes no value; at most the sign of a zero, which
//    no comparison sees).
bool DiffuseFloydSteinberg(RasterImage& img, const uint8_t* table, RasterImage& out)
{
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    std::vector<float> above, errors;
    std::vector<uint8_t> grey;
    try {
        above.assign(size_t(w), 0.0f);
        errors.assign(size_t(w) + 2, 0.0f);  // errors[x + 1] is pixel x's; the ends stay 0
        grey.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to dither");
    }
    float* e = errors.data() + 1;
    for (int32_t r = 0; r < h; ++r) {
        if (!img.ReportRow(r, h)) return false;
        const int32_t y = h - 1 - r;
        GreyRow(img, y, table, grey.data());
        uint8_t* dst = out.Row(y);
        float right = 0.0f;  // (e(x - 1) * 7) / 16, the share from the left neighbour
        bool first = true;
        uint32_t bits = 0;
        int32_t x = 0;
        for (; x < w; ++x) {
            // The first pixel of a row has no left neighbour: its accumulator is above[0] alone.
            const float acc = first ? above[size_t(x)] : above[size_t(x)] + right;
            first = false;
            const float v = float(grey[size_t(x)]) + acc;
            const bool white = v >= 128.0f;
            const float err = white ? v - 255.0f : v;
            e[x] = err;
            right = (err * 7.0f) / 16.0f;
            bits = (bits << 1) | uint32_t(white);
            if ((x & 7) == 7) dst[x >> 3] = uint8_t(bits);
        }
        if (w & 7) dst[(w - 1) >> 3] = uint8_t(bits << (8 - (w & 7)));
        if (r + 1 < h) {
            for (int32_t i = 0; i < w; ++i)
                above[size_t(i)] = ((0.0f + (e[i - 1] * 1.0f) / 16.0f) + (e[i] * 5.0f) / 16.0f) + (e[i + 1] * 3.0f) / 16.0f;
        }
    }
    return true;
}

// Notes:
//  1. With an n x n matrix of the levels 0 .. N - 1 (N = n * n), pixel (x, r) (r counted from
//     the top) is white when 2 N g > (2 m + 1) 255, m = M[r mod n][x mod n]: the thresholds sit
//     in the middle of N equal steps, so a flat grey g whitens about g / 255 of the pixels and
//     0 and 255 stay pure black and white.
bool Ordered(RasterImage& img, const uint16_t* m, int n, const uint8_t* table, RasterImage& out)
{
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const int64_t levels = int64_t(n) * n;
    std::vector<std::vector<uint8_t>> greys;
    const int threads = kitgeo::ThreadsFor(h, int64_t(w) * 4);
    try {
        greys.assign(size_t(threads), std::vector<uint8_t>(size_t(w)));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to dither");
    }
    img.SetProgressPercent(0);
    return kitgeo::ForRows(img, h, threads, 0, 100, [&](int32_t y, int worker) {
        uint8_t* grey = greys[size_t(worker)].data();
        GreyRow(img, y, table, grey);
        const int32_t r = h - 1 - y;
        const uint16_t* mrow = m + size_t(r % n) * n;
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < w; ++x)
            if (2 * levels * grey[x] > (2 * int64_t(mrow[x % n]) + 1) * 255) SetBit(dst, x);
    });
}

}  // namespace

bool Dither(RasterImage& img, int method)
{
    if (!img.HasImage()) return img.Fail("No image");
    if (method < kDitherFloydSteinberg || method > kDitherBayer16) return img.Fail("Dither: unknown method");
    if (img.BitsPerPixel() == 1) return true;

    uint8_t table[256] = {};
    for (uint32_t i = 0; i < img.PaletteColorCount() && i < 256; ++i) {
        const RgbQuad c = img.PaletteData()[i];
        table[i] = uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
    }

    RasterImage out;
    out.CopyInfoRecord(img);
    if (!out.Create(img.Width(), img.Height(), 1, img.FormatId())) return img.Fail(out.LastErrorText());
    out.SetPaletteEntry(0, 0, 0, 0, 0);
    out.SetPaletteEntry(1, 255, 255, 255, 0);

    bool ok;
    switch (method) {
    case kDitherFloydSteinberg: ok = DiffuseFloydSteinberg(img, table, out); break;
    case kDitherBurkes: ok = Diffuse(img, Make(kBurkes, 32), table, out); break;
    case kDitherStucki: ok = Diffuse(img, Make(kStucki, 42), table, out); break;
    case kDitherJarvisJudiceNinke: ok = Diffuse(img, Make(kJarvisJudiceNinke, 48), table, out); break;
    case kDitherSierra: ok = Diffuse(img, Make(kSierra, 32), table, out); break;
    case kDitherStevensonArce: ok = Diffuse(img, Make(kStevensonArce, 200), table, out); break;
    case kDitherOrdered: {
        uint16_t m[16];
        for (int i = 0; i < 16; ++i) m[i] = kClustered4[i];
        ok = Ordered(img, m, 4, table, out);
        break;
    }
    default: {
        const int n = method == kDitherBayer4 ? 4 : (method == kDitherBayer8 ? 8 : 16);
        const std::vector<uint16_t> m = BayerMatrix(n);
        ok = Ordered(img, m.data(), n, table, out);
        break;
    }
    }
    if (!ok) return false;
    if (!out.AlphaCopyFrom(img) || !out.SelectionCopyFrom(img)) return img.Fail(out.LastErrorText());
    return kitgeo::Commit(img, out, nullptr);
}
