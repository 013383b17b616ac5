// histogram.cpp: histograms and the tone operations built on them (rules in histogram.h).
#include "kit/histogram.h"

#include "kit/channels.h"
#include "kit/color_ops.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace kitops;

namespace {

using Counts = std::array<int64_t, 256>;

struct Histograms {
    Counts c[4] = {};  // first, second, third component, grey
    int64_t pixels = 0;
};

// The kit's YUV (RasterImage::RgbToYuv and YuvToRgb) inline and in 32 bits, for the loops over
// every pixel: the same integers. A quotient of a negative numerator truncates toward zero to
// 0 or below, which the clamp makes 0, so only non-negative numerators are divided.
inline int32_t Thousandths(int32_t n)
{
    return n < 0 ? 0 : std::min<int32_t>(int32_t(uint32_t(n) / 1000u), 255);
}
inline int32_t YuvY(int32_t r, int32_t g, int32_t b)
{
    return int32_t(uint32_t(299 * r + 587 * g + 114 * b) / 1000u);
}

// Y through the table t with U and V kept, as YuvToRgb(table applied to RgbToYuv(c)).
inline void MapLuma(const uint8_t* t, uint8_t& b, uint8_t& g, uint8_t& r)
{
    const int32_t y = YuvY(r, g, b);
    const int32_t u = Thousandths(565 * (b - y) + 128000) - 128;
    const int32_t v = Thousandths(713 * (r - y) + 128000) - 128;
    const int32_t y2 = 1000 * t[y];
    r = uint8_t(Thousandths(y2 + 1403 * v));
    g = uint8_t(Thousandths(y2 - 344 * u - 714 * v));
    b = uint8_t(Thousandths(y2 + 1770 * u));
}

#if defined(__x86_64__)
// Eight pixels at a time with AVX2, in 32-bit lanes, with the same integers as YuvY, MapLuma
// and Thousandths. A quotient by 1000 is floor(floor(n / 8) / 125), and floor(m / 125) is
// (m * 33555) >> 22 for every m below 59124 (checked for each m): so every numerator up to
// 472991 divides exactly in 16-bit lanes. The numerators stay below 440000, except that of B
// in MapLuma (up to 479790), which is first clamped to 256000: that changes no result (256 and
// more is clamped to 255 anyway). The products are 16-bit multiply-adds of a lane's low half
// (the factors fit 16 signed bits; the high half of every constant is 0).
__attribute__((target("avx2"))) inline __m256i Div1000(__m256i n)
{
    // The high half of each 32-bit lane is 0 in both factors, so its product is 0 too.
    return _mm256_srli_epi32(_mm256_mulhi_epu16(_mm256_srli_epi32(n, 3), _mm256_set1_epi32(33555)), 6);
}

// Thousandths of n, for n below 472992.
__attribute__((target("avx2"))) inline __m256i ThousandthsAvx2(__m256i n)
{
    return _mm256_min_epi32(Div1000(_mm256_max_epi32(n, _mm256_setzero_si256())), _mm256_set1_epi32(255));
}

// v x c for v and c that fit 16 signed bits (v in the lane's low half, sign-extended or not).
__attribute__((target("avx2"))) inline __m256i Times(__m256i v, int16_t c)
{
    return _mm256_madd_epi16(v, _mm256_set1_epi32(int32_t(uint16_t(c))));
}

// The B bytes and the R, G pairs (R in the low half) of the eight pixels at p, one a 32-bit
// lane. Reads 28 bytes from p.
__attribute__((target("avx2"))) inline void LoadBgr8(const uint8_t* p, __m256i& b, __m256i& rg)
{
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    b = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1,
                                                -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1));
    rg = _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, -1, 1, -1, 5, -1, 4, -1, 8, -1, 7, -1, 11, -1, 10, -1, 2, -1, 1,
                                                 -1, 5, -1, 4, -1, 8, -1, 7, -1, 11, -1, 10, -1));
}

__attribute__((target("avx2"))) inline __m256i YuvYAvx2(__m256i b, __m256i rg)
{
    const __m256i n = _mm256_add_epi32(_mm256_madd_epi16(rg, _mm256_set1_epi32(299 | (587 << 16))), Times(b, 114));
    return Div1000(n);
}

// Counts the Y of the pixels [0, n) of a 24-bit row into four sub-histograms (so that equal
// neighbours do not wait for each other's increment). Returns how many pixels it counted; the
// vector steps stop where a 28-byte read would pass the row's last pixel.
__attribute__((target("avx2"))) int32_t CountLumaRowAvx2(const uint8_t* p, int32_t n, uint32_t (*h)[256])
{
    int32_t x = 0;
    alignas(32) int32_t ys[8];
    for (; x + 10 <= n; x += 8, p += 24) {
        __m256i b, rg;
        LoadBgr8(p, b, rg);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ys), YuvYAvx2(b, rg));
        ++h[0][ys[0]];
        ++h[1][ys[1]];
        ++h[2][ys[2]];
        ++h[3][ys[3]];
        ++h[0][ys[4]];
        ++h[1][ys[5]];
        ++h[2][ys[6]];
        ++h[3][ys[7]];
    }
    return x;
}

// MapLuma on the pixels [0, n) of a 24-bit row; t1000 is 1000 x the table, in 32 bits.
// Returns how many pixels it mapped (as CountLumaRowAvx2).
__attribute__((target("avx2"))) int32_t MapLumaRowAvx2(const int32_t* t1000, uint8_t* p, int32_t n)
{
    const __m256i k128000 = _mm256_set1_epi32(128000), k128 = _mm256_set1_epi32(128);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 10 <= n; x += 8, p += 24) {
        __m256i b, rg;
        LoadBgr8(p, b, rg);
        const __m256i y = YuvYAvx2(b, rg);
        const __m256i r = _mm256_and_si256(rg, low);
        const __m256i u = _mm256_sub_epi32(ThousandthsAvx2(_mm256_add_epi32(Times(_mm256_sub_epi32(b, y), 565), k128000)), k128);
        const __m256i v = _mm256_sub_epi32(ThousandthsAvx2(_mm256_add_epi32(Times(_mm256_sub_epi32(r, y), 713), k128000)), k128);
        const __m256i y2 = _mm256_i32gather_epi32(t1000, y, 4);
        const __m256i r2 = ThousandthsAvx2(_mm256_add_epi32(y2, Times(v, 1403)));
        const __m256i g2 = ThousandthsAvx2(_mm256_add_epi32(y2, _mm256_add_epi32(Times(u, -344), Times(v, -714))));
        const __m256i b2 = ThousandthsAvx2(_mm256_min_epi32(_mm256_add_epi32(y2, Times(u, 1770)), _mm256_set1_epi32(256000)));
        const __m256i bgr = _mm256_shuffle_epi8(
            _mm256_or_si256(b2, _mm256_or_si256(_mm256_slli_epi32(g2, 8), _mm256_slli_epi32(r2, 16))), pack);
        const __m128i lo = _mm256_castsi256_si128(bgr), hi = _mm256_extracti128_si256(bgr, 1);
        // Twelve bytes from each half: the four bytes after them are the next pixels' own.
        const int32_t loTail = _mm_extract_epi32(lo, 2), hiTail = _mm_extract_epi32(hi, 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), lo);
        std::memcpy(p + 8, &loTail, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), hi);
        std::memcpy(p + 20, &hiTail, 4);
    }
    return x;
}
#endif

// Counts the selected pixels (rule 1), rows in parallel with one set of counts per thread.
// lumaOnly: only the Y counts (in c[0]) and the pixel count, for the luminance operations.
Histograms Count(const RasterImage& img, int space, bool lumaOnly = false)
{
    Histograms total;
    const Region r = RegionOf(img);
    if (r.Empty()) return total;
    const bool sel = img.HasSelection();
    const bool direct = img.BitsPerPixel() == 24;
    // Bands of rows on threads of our own, one set of counts each: counting writes no progress
    // and reads no abort flag (the histogram panel counts while a worker may own them).
    const int threads = std::max(1, RowThreadCount(r.Height(), int64_t(r.Width()) * 3));
    std::vector<Histograms> part(static_cast<size_t>(threads));
    auto band = [&](int t) {
        Histograms& mine = part[size_t(t)];
        const int32_t y0 = r.bottom + int32_t(int64_t(r.Height()) * t / threads);
        const int32_t y1 = r.bottom + int32_t(int64_t(r.Height()) * (t + 1) / threads);
        if (lumaOnly && direct && !sel) {
#if defined(__x86_64__)
            if (kitops::HasAvx2()) {
                // Sub-histograms in 32 bits, added to the counts before any of them could
                // pass 2^32 - 1 (each row adds at most its width to one bin).
                uint32_t sub[4][256] = {};
                const int64_t rowsPerFlush = std::max<int64_t>(1, int64_t(UINT32_MAX) / std::max(r.Width(), 1));
                int64_t pending = 0;
                auto flush = [&]() {
                    for (auto& hk : sub)
                        for (int i = 0; i < 256; ++i) {
                            mine.c[0][size_t(i)] += hk[i];
                            hk[i] = 0;
                        }
                    pending = 0;
                };
                for (int32_t y = y0; y < y1; ++y) {
                    const uint8_t* p = img.Row(y) + size_t(r.left) * 3;
                    const int32_t done = CountLumaRowAvx2(p, r.Width(), sub);
                    p += size_t(done) * 3;
                    for (int32_t x = r.left + done; x < r.right; ++x, p += 3) ++sub[0][YuvY(p[2], p[1], p[0])];
                    if (++pending == rowsPerFlush) flush();
                }
                flush();
                mine.pixels = int64_t(y1 - y0) * r.Width();
                return;
            }
#endif
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* p = img.Row(y) + size_t(r.left) * 3;
                for (int32_t x = r.left; x < r.right; ++x, p += 3) ++mine.c[0][size_t(YuvY(p[2], p[1], p[0]))];
            }
            mine.pixels = int64_t(y1 - y0) * r.Width();
            return;
        }
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = img.Row(y);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (sel && !img.SelectionContainsFast(x, y)) continue;
                RgbQuad c = direct ? RgbQuad{p[3 * x], p[3 * x + 1], p[3 * x + 2], 0} : img.PixelColorAtFast(x, y);
                c.rgbReserved = 0;
                const uint8_t g = uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
                const RgbQuad s = space == kSpaceRgb ? c : RgbToSpace(c, space);
                ++mine.c[0][s.rgbRed];
                ++mine.c[1][s.rgbGreen];
                ++mine.c[2][s.rgbBlue];
                ++mine.c[3][g];
                ++mine.pixels;
            }
        }
    };
    RunOnThreads(threads, band);
    for (const Histograms& h : part) {
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i) total.c[k][size_t(i)] += h.c[k][size_t(i)];
        total.pixels += h.pixels;
    }
    return total;
}

bool NoImage(RasterImage& img, const char* name)
{
    std::string text = std::string(name) + ": no image";
    return img.Fail(text.c_str());
}

bool IsIdentity(const uint8_t* t)
{
    for (int i = 0; i < 256; ++i)
        if (t[i] != i) return false;
    return true;
}

// Puts the Y of every selected colour through the table (rule 2 and 3 of histogram.h).
bool ApplyLuminanceTable(RasterImage& img, const uint8_t* t)
{
    if (IsIdentity(t)) return true;
    if (IsGrey8(img)) return ApplyChannelTables(img, t, t, t);
#if defined(__x86_64__)
    // Unselected 24-bit pictures: whole rows through the vector steps (same integers).
    if (img.BitsPerPixel() == 24 && !img.HasSelection() && kitops::HasAvx2()) {
        int32_t t1000[256];
        for (int i = 0; i < 256; ++i) t1000[i] = 1000 * t[i];
        const int32_t w = img.Width();
        return RunRows(img, 0, img.Height(), int64_t(w) * 3 * 8, [&](int32_t y) {
            uint8_t* p = img.Row(y);
            const int32_t done = MapLumaRowAvx2(t1000, p, w);
            for (p += size_t(done) * 3; p < img.Row(y) + size_t(w) * 3; p += 3) MapLuma(t, p[0], p[1], p[2]);
        });
    }
#endif
    return MapColours(img, [&](RgbQuad c) {
        MapLuma(t, c.rgbBlue, c.rgbGreen, c.rgbRed);
        return c;
    });
}

// lo and hi of one histogram (see HistogramStretch).
bool Range(const Counts& h, int64_t pixels, double threshold, int& lo, int& hi)
{
    if (pixels == 0) return false;
    if (threshold <= 0) {
        lo = 0;
        while (lo < 256 && h[size_t(lo)] == 0) ++lo;
        hi = 255;
        while (hi >= 0 && h[size_t(hi)] == 0) --hi;
        return lo <= hi;
    }
    const double limit = threshold * double(pixels);
    int64_t sum = 0;
    lo = 0;
    for (; lo < 255; ++lo) {
        sum += h[size_t(lo)];
        if (double(sum) > limit) break;
    }
    sum = 0;
    hi = 255;
    for (; hi > 0; --hi) {
        sum += h[size_t(hi)];
        if (double(sum) > limit) break;
    }
    return true;
}

void StretchTable(int lo, int hi, uint8_t* t)
{
    for (int v = 0; v < 256; ++v) {
        if (hi <= lo) {
            t[v] = uint8_t(v);
            continue;
        }
        const int64_t s = int64_t(v - lo) * 255 / (hi - lo);
        t[v] = uint8_t(std::clamp<int64_t>(s, 0, 255));
    }
}

}  // namespace

int32_t ComputeHistogram(const RasterImage& img, int32_t* red, int32_t* green, int32_t* blue, int32_t* grey,
                         int colourSpace)
{
    int32_t* out[4] = {red, green, blue, grey};
    for (int32_t* a : out)
        if (a) std::memset(a, 0, 256 * sizeof(int32_t));
    if (!img.HasImage()) return 0;
    const Histograms h = Count(img, colourSpace < kSpaceRgb || colourSpace > kSpaceXyz ? kSpaceRgb : colourSpace);
    int64_t largest = 0;
    for (int k = 0; k < 4; ++k) {
        if (!out[k]) continue;
        for (int i = 0; i < 256; ++i) {
            const int64_t v = h.c[k][size_t(i)];
            out[k][i] = int32_t(std::min<int64_t>(v, INT32_MAX));
            largest = std::max(largest, v);
        }
    }
    return int32_t(std::min<int64_t>(largest, INT32_MAX));
}

bool HistogramStretch(RasterImage& img, int method, double threshold)
{
    if (!img.HasImage()) return NoImage(img, "HistogramStretch");
    if (method < 0 || method > 2) return img.Fail("HistogramStretch: unknown method");
    if (!std::isfinite(threshold)) threshold = 0;
    if (method == 0) {
        const Histograms h = Count(img, kSpaceYuv, true);
        int lo, hi;
        if (!Range(h.c[0], h.pixels, threshold, lo, hi)) return true;
        uint8_t t[256];
        StretchTable(lo, hi, t);
        return ApplyLuminanceTable(img, t);
    }
    const Histograms h = Count(img, kSpaceRgb);
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
        if (!Range(h.c[k], h.pixels, threshold, lo[k], hi[k])) return true;
    uint8_t t[3][256];
    if (method == 1) {
        const int l = std::min({lo[0], lo[1], lo[2]}), u = std::max({hi[0], hi[1], hi[2]});
        for (auto& tk : t) StretchTable(l, u, tk);
    } else {
        for (int k = 0; k < 3; ++k) StretchTable(lo[k], hi[k], t[k]);
    }
    return ApplyChannelTables(img, t[0], t[1], t[2]);
}

bool HistogramEqualize(RasterImage& img)
{
    if (!img.HasImage()) return NoImage(img, "HistogramEqualize");
    const Histograms h = Count(img, kSpaceYuv, true);
    if (h.pixels == 0) return true;
    int64_t cum[256], run = 0, cumMin = 0;
    for (int i = 0; i < 256; ++i) {
        run += h.c[0][size_t(i)];
        cum[i] = run;
        if (cumMin == 0) cumMin = run;
    }
    if (h.pixels == cumMin) return true;
    uint8_t t[256];
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(std::clamp<int64_t>((cum[i] - cumMin) * 255 / (h.pixels - cumMin), 0, 255));
    return ApplyLuminanceTable(img, t);
}

bool HistogramNormalize(RasterImage& img)
{
    if (!img.HasImage()) return NoImage(img, "HistogramNormalize");
    const Histograms h = Count(img, kSpaceYuv, true);
    if (h.pixels == 0) return true;
    double sum = 0, sq = 0;
    for (int i = 0; i < 256; ++i) {
        sum += double(i) * double(h.c[0][size_t(i)]);
        sq += double(i) * double(i) * double(h.c[0][size_t(i)]);
    }
    const double mean = sum / double(h.pixels);
    const double var = std::max(sq / double(h.pixels) - mean * mean, 0.0);
    const double dev = std::sqrt(var);
    if (dev <= 0) return true;
    uint8_t t[256];
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(std::clamp(std::floor(128.0 + (i - mean) * 64.0 / dev + 0.5), 0.0, 255.0));
    return ApplyLuminanceTable(img, t);
}

bool HistogramLog(RasterImage& img)
{
    if (!img.HasImage()) return NoImage(img, "HistogramLog");
    uint8_t t[256];
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(std::floor(255.0 * std::log1p(double(i)) / std::log(256.0) + 0.5));
    return ApplyChannelTables(img, t, t, t);
}

bool HistogramRoot(RasterImage& img)
{
    if (!img.HasImage()) return NoImage(img, "HistogramRoot");
    uint8_t t[256];
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(std::floor(255.0 * std::sqrt(double(i) / 255.0) + 0.5));
    return ApplyChannelTables(img, t, t, t);
}
