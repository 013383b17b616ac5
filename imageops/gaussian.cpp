// gaussian.cpp: the Gaussian blur family (interfaces in gaussian.h).
//
// Notes on the kernel (MakeGaussianKernel):
//  1. sd = |0.5 radius| + 0.25 and R = 2 sd in single precision; n = 2 ceil(R - 0.5) + 1,
//     at least 1; mid = n / 2.
//  2. Outer tap i (mid < i < n): base = i - mid - 0.5 (single precision); the sum of
//     exp(-x^2 / (2 sd^2)) over x = base + 0.02 j, j = 1..50, leaving out every x above R,
//     times 0.02; 0.02 is the single-precision constant 0.019999999552965164, x and the sum are
//     double, the tap is stored as a float. The left half mirrors the right half.
//  3. Middle tap: the same sum over x = 0.5 + 0.02 j, j = 0..50 (the interval of the first
//     outer tap, not -0.5..0.5), times 1/51 in single precision (0.019607843831181526). The
//     middle tap therefore comes out only slightly above its neighbours.
//  4. Every tap is divided by the sum of all taps (summed in double) and stored as a float.
//     Radius 1 gives 0.331421, 0.337158, 0.331421.
//
// Notes on the lines (BlurLine and the column pass):
//  5. Position p of a line of count pixels uses the kernel indices j = max(0, mid - p) ..
//     min(n - 1, count - 1 - p + mid), source pixel p + j - mid. With all n taps on the line the
//     result is the sum of the table entries table[j][v] (float products) in double, without a
//     division; otherwise sum(v * kernel[j]) / sum(kernel[j]) in double over the taps on the
//     line. Sums run in increasing j.
//  6. Each result r is stored as r + 0.5 truncated (at most 255).
//  7. The column pass computes each output row from the rows of the row-pass result around it
//     with exactly the arithmetic of note 5, so it equals gathering each column, running
//     BlurLine on it and scattering it back; working row by row keeps memory access contiguous
//     and lets the rows run on several threads.
//  8. Inside GaussianSmooth the table entries are formed on the fly: float(v) * kernel[j] is the
//     same single-precision product the table holds, and products over contiguous bytes
//     vectorise where table look-ups cannot. Each output byte keeps its own double sum in
//     registers over all n taps (j ascending, the same order), sixteen bytes at a time with
//     256-bit vectors where the processor has them, and is stored at once: no row of partial
//     sums goes through memory.
//  9. Where the processor has 256-bit vectors and fused multiply-add, each full-kernel sum is
//     first taken in single precision over rows already turned into floats (once per row, not
//     once per tap). That sum differs from the exact one by less than FastMargin: (n + 3) roundings
//     of at most 2^-24 of the largest partial sum, 255 times the taps' total, plus the adding of 0.5.
//     Where r + 0.5 lies further than that from a whole number it truncates to the same byte as the
//     exact sum, and is stored; the few bytes that lie closer are summed again exactly as note 8
//     says. The stored bytes are therefore those of note 5 and 6, whatever the picture.
#include "imageops/gaussian.h"

#include "imageops/decrease_bpp.h"
#include "imageops/op_support.h"
#include "kit/filters.h"

#include <algorithm>
#include <cmath>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

using imageops::IsGreyRamp8;
using imageops::RunItems;
using imageops::TakeOver;
using imageops::TruncClampByte;

namespace {

constexpr float kStep = 0.02f;
constexpr float kOneOver51 = 1.0f / 51.0f;

// Note 5: kernel indices of position p.
inline void TapRange(int32_t p, int32_t count, int n, int& lo, int& hi)
{
    const int mid = n / 2;
    lo = int(std::max<int64_t>(0, int64_t(mid) - p));
    hi = int(std::min<int64_t>(n - 1, int64_t(count) - 1 - p + mid));
}

// Note 6.
inline uint8_t Store(double r)
{
    const double v = r + double(0.5f);
    return v >= 255.0 ? 255 : (v > 0.0 ? uint8_t(v) : 0);
}

#if defined(__x86_64__) || defined(__i386__)
// WeightedSums below with 256-bit vectors: per 16 bytes, for j ascending, the bytes become
// floats, are multiplied by kernel[j] in single precision, widened to double and added to four
// double accumulators: the same operations in the same order as the plain loop, lane by lane.
__attribute__((target("avx2"))) size_t WeightedSumsAvx2(const uint8_t* const* in, const float* kernel, int n,
                                                        size_t count, uint8_t* out)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d top = _mm256_set1_pd(255.0);
    const __m256d half = _mm256_set1_pd(double(0.5f));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (int j = 0; j < n; ++j) {
            const __m256 k = _mm256_broadcast_ss(kernel + j);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[j] + i));
            const __m256 f0 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), k);
            const __m256 f1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8))), k);
            a0 = _mm256_add_pd(a0, _mm256_cvtps_pd(_mm256_castps256_ps128(f0)));
            a1 = _mm256_add_pd(a1, _mm256_cvtps_pd(_mm256_extractf128_ps(f0, 1)));
            a2 = _mm256_add_pd(a2, _mm256_cvtps_pd(_mm256_castps256_ps128(f1)));
            a3 = _mm256_add_pd(a3, _mm256_cvtps_pd(_mm256_extractf128_ps(f1, 1)));
        }
        // Note 6: r + 0.5, limited to 0..255, truncated.
#define PICTREL_GAUSS_STORE(a) _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_add_pd(a, half), zero), top))
        const __m128i w01 = _mm_packs_epi32(PICTREL_GAUSS_STORE(a0), PICTREL_GAUSS_STORE(a1));
        const __m128i w23 = _mm_packs_epi32(PICTREL_GAUSS_STORE(a2), PICTREL_GAUSS_STORE(a3));
#undef PICTREL_GAUSS_STORE
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(w01, w23));
    }
    return i;
}

// Note 9: bytes to floats, eight at a time.
__attribute__((target("avx2"))) void BytesToFloatsAvx2(const uint8_t* in, size_t count, float* out)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        _mm256_storeu_ps(out + i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b)));
    }
    for (; i < count; ++i) out[i] = float(in[i]);
}

// One byte as note 8 sums it.
inline uint8_t ExactSum(const uint8_t* const* in, const float* kernel, int n, size_t i)
{
    double r = 0.0;
    for (int j = 0; j < n; ++j) r += double(float(in[j][i]) * kernel[j]);
    return Store(r);
}

// Note 9: eight sums in single precision from the float rows f, stored where they decide the byte;
// returns the lanes that lie within the margin of a whole number.
__attribute__((target("avx2,fma"))) inline unsigned FastEight(const float* const* f, const float* kernel, int n,
                                                              size_t i, __m256 lo, __m256 hi, uint8_t* out)
{
    __m256 a = _mm256_setzero_ps();
    for (int j = 0; j < n; ++j) a = _mm256_fmadd_ps(_mm256_loadu_ps(f[j] + i), _mm256_broadcast_ss(kernel + j), a);
    const __m256 t = _mm256_add_ps(a, _mm256_set1_ps(0.5f));
    const __m256 d = _mm256_sub_ps(t, _mm256_floor_ps(t));
    const __m256 nearWhole = _mm256_or_ps(_mm256_cmp_ps(d, lo, _CMP_LT_OQ), _mm256_cmp_ps(d, hi, _CMP_GT_OQ));
    const __m256i v = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(w, w));
    return unsigned(_mm256_movemask_ps(nearWhole));
}

// Note 9 over count bytes: f[j] are the float forms of the byte rows in[j].
__attribute__((target("avx2,fma"))) void FastSumsAvx2(const float* const* f, const uint8_t* const* in,
                                                      const float* kernel, int n, size_t count, float margin,
                                                      uint8_t* out)
{
    const __m256 lo = _mm256_set1_ps(margin), hi = _mm256_set1_ps(1.0f - margin);
    size_t i = 0;
    // Four vectors a step, so that their independent chains of multiply-adds overlap (eight
    // bytes a step through FastEight alone is a quarter or more slower); FastEight takes the rest.
    for (; i + 32 <= count; i += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int j = 0; j < n; ++j) {
            const __m256 k = _mm256_broadcast_ss(kernel + j);
            const float* r = f[j] + i;
            a0 = _mm256_fmadd_ps(_mm256_loadu_ps(r), k, a0);
            a1 = _mm256_fmadd_ps(_mm256_loadu_ps(r + 8), k, a1);
            a2 = _mm256_fmadd_ps(_mm256_loadu_ps(r + 16), k, a2);
            a3 = _mm256_fmadd_ps(_mm256_loadu_ps(r + 24), k, a3);
        }
        const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
        const __m256 t0 = _mm256_add_ps(a0, half), t1 = _mm256_add_ps(a1, half);
        const __m256 t2 = _mm256_add_ps(a2, half), t3 = _mm256_add_ps(a3, half);
        unsigned nearWhole = 0;
        int shift = 0;
        for (__m256 t : {t0, t1, t2, t3}) {
            const __m256 d = _mm256_sub_ps(t, _mm256_floor_ps(t));
            nearWhole |= unsigned(_mm256_movemask_ps(
                             _mm256_or_ps(_mm256_cmp_ps(d, lo, _CMP_LT_OQ), _mm256_cmp_ps(d, hi, _CMP_GT_OQ))))
                         << shift;
            shift += 8;
        }
        const __m256i v0 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t0, zero), top));
        const __m256i v1 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t1, zero), top));
        const __m256i v2 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t2, zero), top));
        const __m256i v3 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t3, zero), top));
        // Packing works within 128-bit lanes; the permutation puts the 32 bytes back in order.
        const __m256i w01 = _mm256_packs_epi32(v0, v1), w23 = _mm256_packs_epi32(v2, v3);
        const __m256i b = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), b);
        while (nearWhole) {
            const size_t b0 = i + size_t(__builtin_ctz(nearWhole));
            out[b0] = ExactSum(in, kernel, n, b0);
            nearWhole &= nearWhole - 1;
        }
    }
    for (; i + 8 <= count; i += 8)
        for (unsigned m = FastEight(f, kernel, n, i, lo, hi, out); m; m &= m - 1)
            out[i + size_t(__builtin_ctz(m))] = ExactSum(in, kernel, n, i + size_t(__builtin_ctz(m)));
    for (; i < count; ++i) out[i] = ExactSum(in, kernel, n, i);
}
#endif

// Note 9: the distance from a whole number beyond which a single-precision sum decides the byte,
// twice the bound on its error; 0 where the fast sums are not to be used.
float FastMargin(const float* kernel, int n)
{
#if defined(__x86_64__) || defined(__i386__)
    if (!kitops::HasAvx2Fma()) return 0.0f;
    double total = 0.0;
    for (int j = 0; j < n; ++j) total += std::fabs(double(kernel[j]));
    const double m = 2.0 * double(n + 3) * std::ldexp(255.0 * total + 1.0, -24);
    return m < 0.125 ? float(m) : 0.0f;
#else
    (void)kernel;
    (void)n;
    return 0.0f;
#endif
}

// out[i] = Store(sum over j = 0 .. n - 1 of double(float(in[j][i]) * kernel[j])), the sum in
// double from 0 in increasing j (notes 5, 6 and 8) for every i < count: one full kernel per byte.
void WeightedSums(const uint8_t* const* in, const float* kernel, int n, size_t count, uint8_t* out)
{
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (kitops::HasAvx2()) i = WeightedSumsAvx2(in, kernel, n, count, out);
#endif
    for (; i < count; ++i) {
        double r = 0.0;
        for (int j = 0; j < n; ++j) r += double(float(in[j][i]) * kernel[j]);
        out[i] = Store(r);
    }
}

// The column pass for output row y (note 7).
void BlurColumnsRow(const float* kernel, int n, const RasterImage& src, RasterImage& dst, int32_t y, size_t bytes,
                    std::vector<double>& acc)
{
    const int32_t h = src.Height();
    const int mid = n / 2;
    int lo, hi;
    TapRange(y, h, n, lo, hi);
    uint8_t* out = dst.Row(y);
    if (lo == 0 && hi == n - 1) {
        thread_local std::vector<const uint8_t*> rows;
        rows.resize(size_t(n));
        for (int j = 0; j < n; ++j) rows[size_t(j)] = src.Row(y + j - mid);
        WeightedSums(rows.data(), kernel, n, bytes, out);
        return;
    }
    acc.assign(bytes, 0.0);
    double scale = 0.0;
    for (int j = lo; j <= hi; ++j) scale += double(kernel[j]);
    for (int j = lo; j <= hi; ++j) {
        const uint8_t* in = src.Row(y + j - mid);
        const double k = double(kernel[j]);
        for (size_t i = 0; i < bytes; ++i) acc[i] += double(in[i]) * k;
    }
    for (size_t i = 0; i < bytes; ++i) out[i] = Store(acc[i] / scale);
}

// One row as BlurLine computes it (notes 5 and 8): the middle bytes as a contiguous sum of
// products, the ends per pixel.
void BlurRow(const float* table, const float* kernel, int n, float margin, const uint8_t* src, uint8_t* dst,
             int32_t count, int step)
{
    const int mid = n / 2;
    if (count < n + 2 * mid) {
        BlurLine(table, kernel, n, src, dst, count, step);
        return;
    }
    // The ends: BlurLine on the first and last pixels, each with the neighbours it reaches.
    BlurLine(table, kernel, n, src, dst, 2 * mid, step);
    const int32_t tail = count - 2 * mid;
    BlurLine(table, kernel, n, src + size_t(tail) * step, dst + size_t(tail) * step, 2 * mid, step);
    // The middle: pixels mid .. count - mid - 1.
    const size_t first = size_t(mid) * step, end = size_t(count - mid) * step;
    thread_local std::vector<const uint8_t*> taps;
    taps.resize(size_t(n));
    for (int j = 0; j < n; ++j) taps[size_t(j)] = src + first + size_t(j) * step - size_t(mid) * step;
#if defined(__x86_64__) || defined(__i386__)
    if (margin > 0.0f) {
        thread_local std::vector<float> line;
        thread_local std::vector<const float*> floats;
        line.resize(size_t(count) * size_t(step));
        floats.resize(size_t(n));
        BytesToFloatsAvx2(src, line.size(), line.data());
        for (int j = 0; j < n; ++j) floats[size_t(j)] = line.data() + first + size_t(j) * step - size_t(mid) * step;
        FastSumsAvx2(floats.data(), taps.data(), kernel, n, end - first, margin, dst + first);
        return;
    }
#endif
    WeightedSums(taps.data(), kernel, n, end - first, dst + first);
}

// The column pass for the output rows [y0, y1) (note 7). With the fast sums (note 9) the rows of
// the row-pass result are turned into floats once each, into a ring of n rows that follows the
// output row down the band.
void BlurColumnsBand(const float* kernel, int n, float margin, const RasterImage& src, RasterImage& dst, int32_t y0,
                     int32_t y1, size_t bytes)
{
    thread_local std::vector<double> acc;
    const int32_t h = src.Height();
    const int mid = n / 2;
#if defined(__x86_64__) || defined(__i386__)
    if (margin > 0.0f) {
        thread_local std::vector<float> ring;
        thread_local std::vector<const float*> floats;
        thread_local std::vector<const uint8_t*> rows;
        ring.resize(size_t(n) * bytes);
        floats.resize(size_t(n));
        rows.resize(size_t(n));
        int32_t next = -1;  // the next row to turn into floats; -1 while the ring is empty
        for (int32_t y = y0; y < y1; ++y) {
            if (y < mid || y + mid >= h) {
                BlurColumnsRow(kernel, n, src, dst, y, bytes, acc);
                continue;
            }
            if (next < 0) next = y - mid;
            for (; next <= y + mid; ++next)
                BytesToFloatsAvx2(src.Row(next), bytes, ring.data() + size_t(next % n) * bytes);
            for (int j = 0; j < n; ++j) {
                floats[size_t(j)] = ring.data() + size_t((y + j - mid) % n) * bytes;
                rows[size_t(j)] = src.Row(y + j - mid);
            }
            FastSumsAvx2(floats.data(), rows.data(), kernel, n, bytes, margin, dst.Row(y));
        }
        return;
    }
#endif
    (void)margin;
    for (int32_t y = y0; y < y1; ++y) BlurColumnsRow(kernel, n, src, dst, y, bytes, acc);
}

bool RefuseRadius(RasterImage& img, const char* name)
{
    const std::string text = std::string(name) + ": the radius must be a finite number between -1000 and 1000";
    return img.Fail(text.c_str());
}

bool Smooth(RasterImage& img, float radius, RasterImage* dest, RasterImage& ctl)
{
    if (!img.HasImage()) return false;
    if (!GaussianRadiusValid(radius)) return RefuseRadius(img, "GaussianSmooth");
    const int depth = img.BitsPerPixel();
    std::vector<RgbQuad> kept;
    if (depth != 24 && !IsGreyRamp8(img)) {
        kept.assign(img.PaletteData(), img.PaletteData() + img.PaletteColorCount());
        if (!img.IncreaseBpp(24)) return false;
    }
    RasterImage tmpX(img, false, true, true);
    if (!tmpX.HasImage()) return img.Fail(tmpX.LastErrorText());

    std::vector<float> kernel;
    const int n = MakeGaussianKernel(radius, kernel);
    const std::vector<float> table = MakeKernelLookup(kernel.data(), n);
    const int step = img.BitsPerPixel() / 8;
    const int32_t w = img.Width(), h = img.Height();
    const size_t rowBytes = size_t(w) * size_t(step);

    // The ring of float rows (note 9) stays within a few MiB per thread; longer kernels on wide
    // pictures take the exact sums alone.
    float margin = FastMargin(kernel.data(), n);
    if (double(n) * double(rowBytes) * sizeof(float) > double(8 << 20)) margin = 0.0f;
    RunItems(ctl, h, int64_t(rowBytes) * n, 0, 50, [&](int32_t y) {
        BlurRow(table.data(), kernel.data(), n, margin, img.Row(y), tmpX.Row(y), w, step);
    });
    RasterImage tmpY(tmpX, false, true, true);
    if (!tmpY.HasImage()) return img.Fail(tmpY.LastErrorText());
    if (ctl.AbortFlag() == 0) {
        // Bands of rows, so that each row is turned into floats about once.
        const int32_t band = margin > 0.0f ? std::max(32, 2 * n) : 1;
        const int32_t bands = int32_t((int64_t(h) + band - 1) / band);
        RunItems(ctl, bands, int64_t(rowBytes) * n * band, 50, 50, [&](int32_t i) {
            const int32_t y0 = i * band;
            BlurColumnsBand(kernel.data(), n, margin, tmpX, tmpY, y0, int32_t(std::min<int64_t>(h, int64_t(y0) + band)),
                            rowBytes);
        });
    }

    // Unselected pixels get their colour back (the alpha plane is the copy's, untouched).
    if (img.HasSelection()) {
        const uint8_t* sel = img.SelectionPlane();
        kitops::RunRows(img, 0, h, int64_t(w), [&](int32_t y) {
            const uint8_t* s = sel + size_t(y) * size_t(w);
            const uint8_t* from = img.Row(y);
            uint8_t* to = tmpY.Row(y);
            for (int32_t x = 0; x < w; ++x)
                if (!s[x]) std::copy(from + size_t(x) * step, from + size_t(x + 1) * step, to + size_t(x) * step);
        }, kitops::RunOptions{false, false, 0});
    }

    if (!kept.empty()) {
        DecreaseBpp(tmpY, uint32_t(depth), false, kept.data());
        if (dest) DecreaseBpp(img, uint32_t(depth), false, kept.data());
    }
    TakeOver(dest ? *dest : img, tmpY);
    return true;
}

}  // namespace

bool GaussianRadiusValid(float radius)
{
    return std::fabs(radius) <= kMaxGaussianRadius;  // false for NaN too
}

int MakeGaussianKernel(float radius, std::vector<float>& kernel)
{
    if (!GaussianRadiusValid(radius)) {
        kernel.clear();
        return 0;
    }
    const float sd = std::fabs(0.5f * radius) + 0.25f;  // note 1
    const float R = 2.0f * sd;
    int n = 2 * int(std::ceil(R - 0.5f)) + 1;
    if (n < 1) n = 1;
    const int mid = n / 2;
    kernel.assign(size_t(n), 0.0f);
    const double twoVar = 2.0 * double(sd) * double(sd);

    for (int i = mid + 1; i < n; ++i) {  // note 2
        const float base = float(i - mid) - 0.5f;
        double sum = 0.0;
        for (int j = 1; j <= 50; ++j) {
            const double x = double(base) + double(kStep) * j;
            if (x > double(R)) continue;
            sum += std::exp(-x * x / twoVar);
        }
        kernel[size_t(i)] = float(sum * double(kStep));
    }
    for (int i = 0; i < mid; ++i) kernel[size_t(i)] = kernel[size_t(n - 1 - i)];
    double sum = 0.0;  // note 3
    for (int j = 0; j <= 50; ++j) {
        const double x = 0.5 + double(kStep) * j;
        sum += std::exp(-x * x / twoVar);
    }
    kernel[size_t(mid)] = float(sum * double(kOneOver51));

    double total = 0.0;  // note 4
    for (float t : kernel) total += double(t);
    for (float& t : kernel) t = float(double(t) / total);
    return n;
}

std::vector<float> MakeKernelLookup(const float* kernel, int n)
{
    std::vector<float> table(size_t(n) * 256);
    for (int k = 0; k < n; ++k)
        for (int v = 0; v < 256; ++v) table[size_t(k) * 256 + size_t(v)] = float(v) * kernel[k];
    return table;
}

void BlurLine(const float* table, const float* kernel, int n, const uint8_t* src, uint8_t* dst, int32_t count,
              int step)
{
    const int mid = n / 2;
    for (int32_t p = 0; p < count; ++p) {
        int lo, hi;
        TapRange(p, count, n, lo, hi);
        const bool full = lo == 0 && hi == n - 1;
        double scale = 0.0;
        if (!full)
            for (int j = lo; j <= hi; ++j) scale += double(kernel[j]);
        for (int c = 0; c < step; ++c) {
            double r = 0.0;
            if (full) {
                for (int j = 0; j < n; ++j)
                    r += double(table[size_t(j) * 256 + src[size_t(p + j - mid) * size_t(step) + size_t(c)]]);
            } else {
                for (int j = lo; j <= hi; ++j)
                    r += double(src[size_t(p + j - mid) * size_t(step) + size_t(c)]) * double(kernel[j]);
                r /= scale;
            }
            dst[size_t(p) * size_t(step) + size_t(c)] = Store(r);
        }
    }
}

bool GaussianSmooth(RasterImage& img, float radius, RasterImage* destination)
{
    return Smooth(img, radius, destination, img);
}

bool SelectiveBlur(RasterImage& img, float radius, uint8_t threshold, RasterImage* destination)
{
    if (!img.HasImage()) return false;
    if (!GaussianRadiusValid(radius)) return RefuseRadius(img, "SelectiveBlur");
    const int depth = img.BitsPerPixel();
    RasterImage tmp(img, true, true, true);
    if (!tmp.HasImage()) return img.Fail(tmp.LastErrorText());
    std::vector<RgbQuad> kept;
    if (depth != 24 && !IsGreyRamp8(img)) {
        kept.assign(img.PaletteData(), img.PaletteData() + img.PaletteColorCount());
        if (!tmp.IncreaseBpp(24)) return img.Fail(tmp.LastErrorText());
    }
    RasterImage dst(tmp, true, true, true);
    if (!dst.HasImage()) return img.Fail(dst.LastErrorText());

    const int lower = std::max(0, 128 - int(threshold)), upper = std::min(255, 128 + int(threshold));
    static const int32_t kDifference[9] = {-100, -100, -100, -100, 801, -100, -100, -100, -100};
    if (!Convolve(tmp, kDifference, 3, 800, 128)) return img.Fail(tmp.LastErrorText());
    if (!tmp.HasSelection() && (!tmp.SelectionAllocate() || !tmp.SelectionReset(255)))
        return img.Fail(tmp.LastErrorText());

    // Deselect the pixels that stand out from their neighbours.
    const kitops::Region r = kitops::RegionOf(tmp);
    const int step = tmp.BitsPerPixel() / 8;
    uint8_t* sel = tmp.SelectionPlane();
    const int32_t w = tmp.Width();
    if (!r.Empty()) {
        RunItems(img, r.Height(), int64_t(r.Width()) * step, 0, 100, [&](int32_t i) {
            const int32_t y = r.bottom + i;
            const uint8_t* row = tmp.Row(y);
            uint8_t* s = sel + size_t(y) * size_t(w);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (!s[x]) continue;
                const uint8_t* p = row + size_t(x) * size_t(step);
                for (int c = 0; c < step; ++c)
                    if (p[c] < lower || p[c] > upper) {
                        s[x] = 0;
                        break;
                    }
            }
        });
    }
    if (!dst.SelectionCopyFrom(tmp)) return img.Fail(dst.LastErrorText());

    // The blur reports to, and stops for, the image itself rather than its working copy.
    if (!Smooth(dst, radius, nullptr, img)) return img.Fail(dst.LastErrorText());

    if (img.HasSelection()) dst.SelectionCopyFrom(img);
    else dst.SelectionDiscard();
    if (!kept.empty()) DecreaseBpp(dst, uint32_t(depth), false, kept.data());
    TakeOver(destination ? *destination : img, dst);
    return true;
}

bool UnsharpMask(RasterImage& img, float radius, float amount, int32_t threshold)
{
    if (!img.HasImage()) return false;
    if (!GaussianRadiusValid(radius)) return RefuseRadius(img, "UnsharpMask");
    // An empty selection box fails before anything changes (the depth included).
    const kitops::Region r = kitops::RegionOf(img);
    if (r.Empty()) return false;
    const int depth = img.BitsPerPixel();
    std::vector<RgbQuad> kept;
    if (depth != 24 && !IsGreyRamp8(img)) {
        kept.assign(img.PaletteData(), img.PaletteData() + img.PaletteColorCount());
        if (!img.IncreaseBpp(24)) return false;
    }
    RasterImage blurred(0);
    if (!GaussianSmooth(img, radius, &blurred)) return false;

    const int step = img.BitsPerPixel() / 8;
    const bool sel = img.HasSelection();
    const double a = double(amount);
    RunItems(img, r.Height(), int64_t(r.Width()) * step * 4, 0, 100, [&](int32_t i) {
        const int32_t y = r.bottom + i;
        const uint8_t* src = img.Row(y);
        uint8_t* out = blurred.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            for (int c = 0; c < step; ++c) {
                const size_t k = size_t(x) * size_t(step) + size_t(c);
                const int32_t d = int32_t(src[k]) - int32_t(out[k]);
                if (std::abs(d) >= threshold) out[k] = TruncClampByte(double(src[k]) + a * double(d));
                else out[k] = src[k];
            }
        }
    });
    if (!kept.empty()) DecreaseBpp(blurred, uint32_t(depth), false, kept.data());
    TakeOver(img, blurred);
    return true;
}
