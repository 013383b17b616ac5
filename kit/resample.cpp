// resample.cpp: new sizes for a RasterImage.
//
//   Resample               mode 1 nearest pixel; mode 0 exact bilinear (enlarging axis) or
//                          exact area mean (shrinking axis)
//   ResampleInterpolated   separable kernels on pixel centres, averaging when shrinking
//   QIShrink               exact area-averaging reduction
//
// All three are separable: a destination row is a weighted sum of a few source rows, each
// filtered along x first. Every worker thread keeps the x-filtered source rows it used last,
// and rows are handed out in runs, so each source row is filtered about once. The exact integer
// engine sums the source rows first when the rows shrink (see IntResample).
#include "kit/geometry.h"
#include "kit/geometry_internal.h"
#include "kit/row_ops.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace kitgeo;

namespace {

// ---- small helpers ---------------------------------------------------------------------

// The x-filtered source rows a worker used last (least recently used one is replaced).
template <typename T>
class RowCache {
public:
    void Init(int slots, size_t length)
    {
        m_keys.assign(size_t(slots), -1);
        m_stamps.assign(size_t(slots), 0);
        m_rows.assign(size_t(slots), std::vector<T>(length));
    }
    template <typename Fill>
    const T* Get(int32_t key, Fill&& fill)
    {
        ++m_clock;
        size_t victim = 0;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == key) {
                m_stamps[i] = m_clock;
                return m_rows[i].data();
            }
            if (m_stamps[i] < m_stamps[victim]) victim = i;
        }
        m_keys[victim] = key;
        m_stamps[victim] = m_clock;
        fill(key, m_rows[victim].data());
        return m_rows[victim].data();
    }

private:
    std::vector<int32_t> m_keys;
    std::vector<uint64_t> m_stamps;
    std::vector<std::vector<T>> m_rows;
    uint64_t m_clock = 0;
};

template <typename T>
bool MakeCaches(std::vector<RowCache<T>>& caches, int threads, int slots, size_t length)
{
    try {
        caches.resize(size_t(threads));
        for (auto& c : caches) c.Init(slots, length);
    } catch (const std::bad_alloc&) {
        caches.clear();
        return false;
    }
    return true;
}

// Destination coordinate -> nearest source coordinate on pixel centres, in integers:
// floor((2x + 1) * src / (2 * dst)).
std::vector<int32_t> NearestMap(int32_t src, int32_t dst)
{
    std::vector<int32_t> map(static_cast<size_t>(dst));
    for (int32_t x = 0; x < dst; ++x)
        map[size_t(x)] = int32_t(((2 * int64_t(x) + 1) * src) / (2 * int64_t(dst)));
    return map;
}

// The selection plane by the nearest pixel on pixel centres.
bool NearestSelection(const RasterImage& img, RasterImage& out)
{
    if (!img.HasSelection()) return true;
    const std::vector<int32_t> mx = NearestMap(img.Width(), out.Width());
    const std::vector<int32_t> my = NearestMap(img.Height(), out.Height());
    return ResultSelection(img, out, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        sx = mx[size_t(x)];
        sy = my[size_t(y)];
        return true;
    });
}

// ---- nearest pixel ---------------------------------------------------------------------

bool ResampleNearest(RasterImage& img, int32_t nw, int32_t nh, RasterImage* dest)
{
    const Layout layout = LayoutFor(img, kInterpNearest);
    const bool withAlpha = img.HasAlpha();
    Channels src;
    if (!LoadChannels(img, layout, withAlpha, src)) return img.Fail("Not enough memory to resample");
    const int ch = src.ch;
    RasterImage out;
    if (!NewLike(img, nw, nh, img.BitsPerPixel(), out)) return img.Fail(out.LastErrorText());
    if (withAlpha && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    Channels dst;
    if (img.BitsPerPixel() == 24 && ch == 3) dst.Borrow(out);
    else if (!dst.Allocate(nw, nh, ch)) return img.Fail("Not enough memory to resample");

    const std::vector<int32_t> mx = NearestMap(img.Width(), nw);
    const std::vector<int32_t> my = NearestMap(img.Height(), nh);
    img.SetProgressPercent(0);
    auto copyRow = [&](auto chTag, int32_t y) {
        constexpr int CH = decltype(chTag)::value;
        const uint8_t* s = src.Row(my[size_t(y)]);
        uint8_t* d = dst.Row(y);
        const int32_t* m = mx.data();
        for (int32_t x = 0; x < nw; ++x, d += CH) std::memcpy(d, s + size_t(m[x]) * CH, CH);
    };
    const bool ok = ForRows(img, nh, ThreadsFor(nh, int64_t(nw) * ch), 0, 100, [&](int32_t y, int) {
        switch (ch) {
        case 1: copyRow(std::integral_constant<int, 1>{}, y); break;
        case 2: copyRow(std::integral_constant<int, 2>{}, y); break;
        case 3: copyRow(std::integral_constant<int, 3>{}, y); break;
        default: copyRow(std::integral_constant<int, 4>{}, y); break;
        }
    });
    if (!ok) return false;
    if (!NearestSelection(img, out)) return img.Fail(out.LastErrorText());
    if (!StoreChannels(dst, layout, out)) return img.Fail("Not enough memory to resample");
    return Commit(img, out, dest);
}

// ---- exact integer engine: Resample mode 0 and QIShrink --------------------------------

// Integer taps of one axis: destination i = sum over t of weight[t] * source[start + t] / denom.
struct IntAxis {
    std::vector<int32_t> start, count;
    std::vector<uint32_t> weight;  // maxTaps per destination coordinate
    int maxTaps = 1;
    uint64_t denom = 1;
    bool area = false;
};

// Notes:
//  1. Enlarging or equal (dst >= src): i = x * src / dst, f = x * src mod dst; taps i with
//     weight dst - f and min(i + 1, src - 1) with weight f. Both weights and dst are divided by
//     g = gcd(src, dst), which changes no quotient (for the editor's cell masks, dst = B * src,
//     so the weights are (B - x mod B, x mod B) over B).
//  2. Shrinking: destination i covers [i * src, (i + 1) * src) and source k covers
//     [k * dst, (k + 1) * dst) in units of 1/dst pixel; each weight is the overlap, the sum is
//     src; all divided by g.
//  3. A denominator above 2^24 (only for axes of millions of pixels) is scaled down to 2^24
//     so that 255 x denominator fits 32 bits; the mean is then exact to 2^-24.
void BuildIntAxis(int32_t src, int32_t dst, IntAxis& a)
{
    const int64_t g = std::gcd(int64_t(src), int64_t(dst));
    a.area = dst < src;
    a.maxTaps = a.area ? int(int64_t(src) / dst + 2) : 2;
    a.start.assign(size_t(dst), 0);
    a.count.assign(size_t(dst), 0);
    a.weight.assign(size_t(dst) * size_t(a.maxTaps), 0);
    a.denom = uint64_t(a.area ? src / g : dst / g);
    for (int32_t i = 0; i < dst; ++i) {
        uint32_t* w = &a.weight[size_t(i) * size_t(a.maxTaps)];
        if (!a.area) {
            const int64_t num = int64_t(i) * src;
            const int32_t j = int32_t(num / dst);
            const int64_t f = (num % dst) / g;
            a.start[size_t(i)] = j;
            if (f == 0 || j + 1 > src - 1) {
                a.count[size_t(i)] = 1;
                w[0] = uint32_t(a.denom);
            } else {
                a.count[size_t(i)] = 2;
                w[0] = uint32_t(int64_t(a.denom) - f);
                w[1] = uint32_t(f);
            }
        } else {
            const int64_t lo = int64_t(i) * src, hi = int64_t(i + 1) * src;
            const int32_t k0 = int32_t(lo / dst), k1 = int32_t((hi - 1) / dst);
            a.start[size_t(i)] = k0;
            a.count[size_t(i)] = k1 - k0 + 1;
            for (int32_t k = k0; k <= k1; ++k) {
                const int64_t overlap = std::min(hi, int64_t(k + 1) * dst) - std::max(lo, int64_t(k) * dst);
                w[k - k0] = uint32_t(overlap / g);
            }
        }
    }
    constexpr uint64_t kMaxDenom = uint64_t(1) << 24;
    if (a.denom > kMaxDenom) {
        for (int32_t i = 0; i < dst; ++i) {
            uint32_t* w = &a.weight[size_t(i) * size_t(a.maxTaps)];
            uint64_t sum = 0;
            int biggest = 0;
            for (int t = 0; t < a.count[size_t(i)]; ++t) {
                w[t] = uint32_t(uint64_t(w[t]) * kMaxDenom / a.denom);
                sum += w[t];
                if (w[t] > w[biggest]) biggest = t;
            }
            w[biggest] += uint32_t(kMaxDenom - sum);
        }
        a.denom = kMaxDenom;
    }
}

#if defined(__x86_64__)
// rs[e] = sum over t < n of w[t] x rows[t][e] for e in [0, len), with AVX2 in 16-bit lanes:
// the caller checks that 255 x (sum of the weights) fits 16 bits, so every partial sum is the
// exact integer and the order of the additions changes nothing.
__attribute__((target("avx2"))) void SumRowsAvx2(const uint8_t* const* rows, const uint32_t* w, int n, size_t len,
                                                 uint32_t* rs)
{
    size_t e = 0;
    for (; e + 32 <= len; e += 32) {
        __m256i s0 = _mm256_setzero_si256(), s1 = _mm256_setzero_si256();
        for (int t = 0; t < n; ++t) {
            const uint8_t* p = rows[t] + e;
            __m256i v0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            __m256i v1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
            if (w[t] != 1) {
                const __m256i wt = _mm256_set1_epi16(int16_t(uint16_t(w[t])));
                v0 = _mm256_mullo_epi16(v0, wt);
                v1 = _mm256_mullo_epi16(v1, wt);
            }
            s0 = _mm256_add_epi16(s0, v0);
            s1 = _mm256_add_epi16(s1, v1);
        }
        uint32_t* d = rs + e;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(s0)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8), _mm256_cvtepu16_epi32(_mm256_extracti128_si256(s0, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(s1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 24), _mm256_cvtepu16_epi32(_mm256_extracti128_si256(s1, 1)));
    }
    for (; e < len; ++e) {
        uint32_t sum = 0;
        for (int t = 0; t < n; ++t) sum += w[t] * rows[t][e];
        rs[e] = sum;
    }
}

// d[e] = floor(acc[e] / denom) (round: floor((2 acc[e] + denom) / (2 denom))) for acc[e] at
// most 255 x denom and denom at most 256, with AVX2; returns how many it wrote. The quotient is
// taken in single precision and truncated: the numerator (below 2^18) and the divisor are exact
// there, and a quotient that is not an integer lies at least 1 / 512 below the next one, far
// more than half a unit in the last place of a number below 256, so the truncation is the
// integer one.
__attribute__((target("avx2"))) size_t QuotientsAvx2(const uint32_t* acc, size_t len, uint32_t denom, bool round,
                                                     uint8_t* d)
{
    const __m256 divisor = _mm256_set1_ps(float(round ? 2 * denom : denom));
    const __m256i add = _mm256_set1_epi32(int32_t(round ? denom : 0));
    const __m128i shift = _mm_cvtsi32_si128(round ? 1 : 0);
    size_t e = 0;
    for (; e + 32 <= len; e += 32) {
        __m256i q[4];
        for (int i = 0; i < 4; ++i) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + e + 8 * i));
            const __m256i n = _mm256_add_epi32(_mm256_sll_epi32(a, shift), add);
            q[i] = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), divisor));
        }
        // The packs work within 128-bit lanes; the permutation puts the bytes back in order.
        const __m256i w01 = _mm256_packs_epi32(q[0], q[1]);
        const __m256i w23 = _mm256_packs_epi32(q[2], q[3]);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23),
                                                          _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + e), bytes);
    }
    return e;
}
#endif

// The x sums of one destination row with the tap count a constant (every destination column of
// the axis has n taps), so the compiler unrolls them.
template <int CH, int N, typename Acc>
void SumColumnsFixed(const IntAxis& ax, int32_t nw, const uint32_t* rs, Acc* acc)
{
    const int maxTaps = ax.maxTaps;
    for (int32_t x = 0; x < nw; ++x) {
        const uint32_t* wt = &ax.weight[size_t(x) * size_t(maxTaps)];
        const uint32_t* p = rs + size_t(ax.start[size_t(x)]) * CH;
        Acc sum[CH] = {};
        for (int t = 0; t < N; ++t)
            for (int c = 0; c < CH; ++c) sum[c] += Acc(wt[t]) * Acc(p[t * CH + c]);
        for (int c = 0; c < CH; ++c) acc[size_t(x) * CH + c] = sum[c];
    }
}

// SumColumnsFixed for the axis's common tap count n (2 to 8); false for other counts.
template <int CH, typename Acc>
bool SumColumnsUniform(const IntAxis& ax, int n, int32_t nw, const uint32_t* rs, Acc* acc)
{
    switch (n) {
    case 2: SumColumnsFixed<CH, 2>(ax, nw, rs, acc); return true;
    case 3: SumColumnsFixed<CH, 3>(ax, nw, rs, acc); return true;
    case 4: SumColumnsFixed<CH, 4>(ax, nw, rs, acc); return true;
    case 5: SumColumnsFixed<CH, 5>(ax, nw, rs, acc); return true;
    case 6: SumColumnsFixed<CH, 6>(ax, nw, rs, acc); return true;
    case 7: SumColumnsFixed<CH, 7>(ax, nw, rs, acc); return true;
    case 8: SumColumnsFixed<CH, 8>(ax, nw, rs, acc); return true;
    default: return false;
    }
}

// Notes:
//  1. Per destination row: acc = sum over row taps of wy x (sum over column taps of wx x v),
//     in 64-bit integers; the value is acc / (denom_x x denom_y), truncated when `round` is
//     false and rounded half up when it is true.
bool IntResample(RasterImage& img, int32_t nw, int32_t nh, bool round, bool force24, RasterImage* dest)
{
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const Layout layout = force24 ? Layout::Colour : LayoutFor(img, kInterpBilinear);
    const int outBpp = force24 ? 24 : img.BitsPerPixel();
    const bool withAlpha = img.HasAlpha();
    Channels src;
    if (!LoadChannels(img, layout, withAlpha, src)) return img.Fail("Not enough memory to resample");
    const int ch = src.ch;

    IntAxis ax, ay;
    try {
        BuildIntAxis(w, nw, ax);
        BuildIntAxis(h, nh, ay);
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to resample");
    }
    RasterImage out;
    if (!NewLike(img, nw, nh, outBpp, out)) return img.Fail(out.LastErrorText());
    if (withAlpha && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    Channels dst;
    if (outBpp == 24 && ch == 3) dst.Borrow(out);
    else if (!dst.Allocate(nw, nh, ch)) return img.Fail("Not enough memory to resample");

    const size_t len = size_t(nw) * size_t(ch);
    const int threads = ThreadsFor(nh, int64_t(len) * ay.maxTaps * 2);
    const uint64_t denom = ax.denom * ay.denom;
    // Sums fit 32 bits for the usual sizes (the denominators are reduced by the gcd), and
    // 32-bit sums run several times faster; otherwise 64 bits.
    const bool narrow = 1024 * denom < (uint64_t(1) << 32);  // room for 2 x 255 x d + d and (q + 1) x 2d
    std::vector<RowCache<uint32_t>> caches;
    std::vector<std::vector<uint64_t>> accs;
    std::vector<std::vector<uint32_t>> accs32;
    try {
        // Only a growing or equal axis of rows reads filtered source rows (see rowsFirst below).
        if (nh >= h && !MakeCaches(caches, threads, ay.maxTaps + 1, len))
            return img.Fail("Not enough memory to resample");
        if (narrow) accs32.assign(size_t(threads), std::vector<uint32_t>(len));
        else accs.assign(size_t(threads), std::vector<uint64_t>(len));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to resample");
    }
    // floor(n / d) for the constant d: a reciprocal estimate corrected to the exact quotient
    // (the estimate is off by at most one either way).
    auto quotient = [](auto n, auto d, double inv) {
        decltype(n) q = decltype(n)(double(n) * inv);
        if (q * d > n) --q;
        else if ((q + 1) * d <= n) ++q;
        return q;
    };
    const double invTrunc = 1.0 / double(denom), invRound = 1.0 / double(2 * denom);

    // The channel count is a constant inside, so the sums of a pixel's channels run side by side.
    auto filterRowCh = [&](auto chTag, int32_t k, uint32_t* out) {
        constexpr int CH = decltype(chTag)::value;
        const uint8_t* s = src.Row(k);
        const int maxTaps = ax.maxTaps;
        for (int32_t x = 0; x < nw; ++x) {
            const uint32_t* wt = &ax.weight[size_t(x) * size_t(maxTaps)];
            const uint8_t* p = s + size_t(ax.start[size_t(x)]) * CH;
            const int n = ax.count[size_t(x)];
            uint32_t sum[CH] = {};
            for (int t = 0; t < n; ++t)
                for (int c = 0; c < CH; ++c) sum[c] += wt[t] * p[t * CH + c];
            for (int c = 0; c < CH; ++c) out[size_t(x) * CH + c] = sum[c];
        }
    };
    auto filterRow = [&](int32_t k, uint32_t* out) {
        switch (ch) {
        case 1: filterRowCh(std::integral_constant<int, 1>{}, k, out); break;
        case 2: filterRowCh(std::integral_constant<int, 2>{}, k, out); break;
        case 3: filterRowCh(std::integral_constant<int, 3>{}, k, out); break;
        default: filterRowCh(std::integral_constant<int, 4>{}, k, out); break;
        }
    };
    // For small denominators every quotient of the 32-bit path is looked up: acc is at most
    // 255 x denom, and the table holds the same floor division for each of those values.
    std::vector<uint8_t> quotients;
    if (narrow && denom <= 256) {
        quotients.resize(size_t(255 * denom + 1));
        for (uint64_t a = 0; a < quotients.size(); ++a)
            quotients[size_t(a)] = uint8_t(round ? (2 * a + denom) / (2 * denom) : a / denom);
    }

    // When the rows shrink, a destination row sums its source rows first (whole rows, in
    // vectors) and then filters that one sum along x: the x work is done once per destination
    // row instead of once per source row. The sums are exact integers, so the order of the
    // two passes changes no value. The row sum is at most 255 x denom_y, below 2^32.
    const bool rowsFirst = nh < h;
    const size_t srcLen = size_t(w) * size_t(ch);
    std::vector<std::vector<uint32_t>> rowSums;
    if (rowsFirst) {
        try {
            rowSums.assign(size_t(threads), std::vector<uint32_t>(srcLen));
        } catch (const std::bad_alloc&) {
            return img.Fail("Not enough memory to resample");
        }
    }
    // The common tap count of the x axis (0 when the counts differ), and whether the row sums
    // may be formed in 16-bit lanes.
    int uniformTaps = ax.count.empty() ? 0 : ax.count[0];
    for (const int32_t n : ax.count)
        if (n != uniformTaps) uniformTaps = 0;
    const bool rowSums16 = 255 * ay.denom < 65536;
    auto sumColumnsCh = [&](auto chTag, const uint32_t* rs, auto* acc) {
        constexpr int CH = decltype(chTag)::value;
        using Acc = std::remove_pointer_t<decltype(acc)>;
        if (SumColumnsUniform<CH>(ax, uniformTaps, nw, rs, acc)) return;
        const int maxTaps = ax.maxTaps;
        for (int32_t x = 0; x < nw; ++x) {
            const uint32_t* wt = &ax.weight[size_t(x) * size_t(maxTaps)];
            const uint32_t* p = rs + size_t(ax.start[size_t(x)]) * CH;
            const int n = ax.count[size_t(x)];
            Acc sum[CH] = {};
            for (int t = 0; t < n; ++t)
                for (int c = 0; c < CH; ++c) sum[c] += Acc(wt[t]) * Acc(p[t * CH + c]);
            for (int c = 0; c < CH; ++c) acc[size_t(x) * CH + c] = sum[c];
        }
    };

    auto rowBody = [&](auto* acc, int32_t y, int worker) {
        using Acc = std::remove_pointer_t<decltype(acc)>;
        const uint32_t* wt = &ay.weight[size_t(y) * size_t(ay.maxTaps)];
        if (rowsFirst) {
            uint32_t* rs = rowSums[size_t(worker)].data();
#if defined(__x86_64__)
            if (rowSums16 && kitops::HasAvx2() && ay.count[size_t(y)] <= 64) {
                const uint8_t* rows[64];
                for (int t = 0; t < ay.count[size_t(y)]; ++t) rows[t] = src.Row(ay.start[size_t(y)] + t);
                SumRowsAvx2(rows, wt, ay.count[size_t(y)], srcLen, rs);
            } else
#endif
            for (int t = 0; t < ay.count[size_t(y)]; ++t) {
                const uint8_t* row = src.Row(ay.start[size_t(y)] + t);
                const uint32_t wy = wt[t];
                if (t == 0) {  // a count is never 0
                    for (size_t e = 0; e < srcLen; ++e) rs[e] = wy * row[e];
                } else if (wy == 1) {
                    for (size_t e = 0; e < srcLen; ++e) rs[e] += row[e];
                } else {
                    for (size_t e = 0; e < srcLen; ++e) rs[e] += wy * row[e];
                }
            }
            switch (ch) {
            case 1: sumColumnsCh(std::integral_constant<int, 1>{}, rs, acc); break;
            case 2: sumColumnsCh(std::integral_constant<int, 2>{}, rs, acc); break;
            case 3: sumColumnsCh(std::integral_constant<int, 3>{}, rs, acc); break;
            default: sumColumnsCh(std::integral_constant<int, 4>{}, rs, acc); break;
            }
        } else {
            std::fill(acc, acc + len, Acc(0));
            for (int t = 0; t < ay.count[size_t(y)]; ++t) {
                const uint32_t* row = caches[size_t(worker)].Get(ay.start[size_t(y)] + t, filterRow);
                const Acc wy = Acc(wt[t]);
                for (size_t e = 0; e < len; ++e) acc[e] += wy * Acc(row[e]);
            }
        }
        uint8_t* d = dst.Row(y);
        const Acc dn = Acc(denom);
        if (!quotients.empty()) {
            const uint8_t* q = quotients.data();
            size_t e = 0;
#if defined(__x86_64__)
            if constexpr (std::is_same_v<Acc, uint32_t>)
                if (kitops::HasAvx2()) e = QuotientsAvx2(acc, len, uint32_t(denom), round, d);
#endif
            for (; e < len; ++e) d[e] = q[acc[e]];
        } else if (round) {
            for (size_t e = 0; e < len; ++e) d[e] = uint8_t(quotient(Acc(2 * acc[e] + dn), Acc(2 * dn), invRound));
        } else {
            for (size_t e = 0; e < len; ++e) d[e] = uint8_t(quotient(acc[e], dn, invTrunc));
        }
    };

    img.SetProgressPercent(0);
    const bool ok = ForRows(img, nh, threads, 0, 100, [&](int32_t y, int worker) {
        if (narrow) rowBody(accs32[size_t(worker)].data(), y, worker);
        else rowBody(accs[size_t(worker)].data(), y, worker);
    });
    if (!ok) return false;
    if (!NearestSelection(img, out)) return img.Fail(out.LastErrorText());
    if (!StoreChannels(dst, layout, out)) return img.Fail("Not enough memory to resample");
    return Commit(img, out, dest);
}

// ---- kernel engine: ResampleInterpolated ------------------------------------------------

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// Kernel taps of one axis in 14-bit fixed point. index holds the source coordinate of every
// tap after the overflow rule (-1: background); contiguous tells that all taps of that
// destination coordinate lie inside, from start on.
struct KernelAxis {
    std::vector<int32_t> start, count, index;
    std::vector<int16_t> weight;
    std::vector<uint8_t> contiguous;
    int maxTaps = 1;
    // For 16-bit multiply-add over pairs of pixels: per destination coordinate, maxTaps / 2
    // groups of eight values (w2q, w2q+1 four times); an odd last tap is paired with weight 0.
    std::vector<int16_t> pairs;
};

// Notes:
//  1. Destination x samples the source at c = (x + 0.5) * src / dst - 0.5 (pixel centres).
//  2. Shrinking with averaging: the kernel is stretched by s = src / dst and scaled by 1/s;
//     otherwise it keeps its width. Taps j with |j - c| inside the support; weights are
//     normalised to sum 1, quantised to 1/16384, and the rounding remainder goes to the
//     largest weight so that a flat area stays exactly flat.
bool BuildKernelAxis(int method, int32_t src, int32_t dst, bool averaging, int overflow, KernelAxis& a)
{
    const double scale = double(src) / double(dst);
    const double stretch = (averaging && scale > 1.0) ? scale : 1.0;
    const double support = KernelRadius(method) * stretch;
    a.maxTaps = int(std::ceil(support)) * 2 + 2;
    a.start.assign(size_t(dst), 0);
    a.count.assign(size_t(dst), 0);
    a.contiguous.assign(size_t(dst), 0);
    a.index.assign(size_t(dst) * size_t(a.maxTaps), -1);
    a.weight.assign(size_t(dst) * size_t(a.maxTaps), 0);
    std::vector<double> w(size_t(a.maxTaps));
    for (int32_t i = 0; i < dst; ++i) {
        const double c = (i + 0.5) * scale - 0.5;
        int64_t lo = int64_t(std::floor(c - support));
        int64_t hi = int64_t(std::ceil(c + support));
        // Keep only taps with a weight.
        double sum = 0;
        int n = 0;
        int64_t first = 0;
        for (int64_t j = lo; j <= hi; ++j) {
            const double v = KernelWeight(method, (double(j) - c) / stretch);
            if (v == 0 && n == 0) continue;
            if (n == 0) first = j;
            if (n == a.maxTaps) break;
            w[size_t(n++)] = v;
            sum += v;
        }
        while (n > 0 && w[size_t(n - 1)] == 0) --n;
        if (n == 0 || sum == 0) {  // cannot happen for these kernels; keep the nearest pixel
            first = int64_t(std::floor(c + 0.5));
            n = 1;
            w[0] = sum = 1;
        }
        int16_t* q = &a.weight[size_t(i) * size_t(a.maxTaps)];
        int32_t total = 0;
        int biggest = 0;
        for (int t = 0; t < n; ++t) {
            q[t] = int16_t(std::lround(w[size_t(t)] / sum * kWeightOne));
            total += q[t];
            if (std::abs(q[t]) > std::abs(q[biggest])) biggest = t;
        }
        q[biggest] = int16_t(q[biggest] + (kWeightOne - total));
        a.start[size_t(i)] = int32_t(std::clamp<int64_t>(first, INT32_MIN / 2, INT32_MAX / 2));
        a.count[size_t(i)] = n;
        a.contiguous[size_t(i)] = first >= 0 && first + n <= src;
        int32_t* idx = &a.index[size_t(i) * size_t(a.maxTaps)];
        for (int t = 0; t < n; ++t) idx[t] = MapCoord(first + t, src, overflow);
    }
    // maxTaps is even, so every coordinate has room for its pairs.
    a.pairs.assign(size_t(dst) * size_t(a.maxTaps / 2) * 8, 0);
    for (int32_t i = 0; i < dst; ++i) {
        const int16_t* q = &a.weight[size_t(i) * size_t(a.maxTaps)];
        int16_t* p = &a.pairs[size_t(i) * size_t(a.maxTaps / 2) * 8];
        for (int t = 0; t < a.count[size_t(i)]; ++t)
            for (int k = 0; k < 4; ++k) p[8 * (t / 2) + 2 * k + (t % 2)] = q[t];
    }
    return true;
}

inline uint8_t Clamp8(int32_t v)
{
    v = (v + (kWeightOne >> 1)) >> kWeightBits;
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One row along x. srcBytes: the bytes that may be read from s (to the end of the picture's
// storage), so that the 8-byte reads of the vector path never leave it.
template <int CH>
void FilterRowX(const KernelAxis& ax, const uint8_t* s, size_t srcBytes, const uint8_t* bg, int32_t nw,
                uint8_t* out)
{
    const int groups = ax.maxTaps / 2;
    for (int32_t x = 0; x < nw; ++x) {
        const int16_t* wt = &ax.weight[size_t(x) * size_t(ax.maxTaps)];
        const int n = ax.count[size_t(x)];
        if (ax.contiguous[size_t(x)]) {
            const size_t first = size_t(ax.start[size_t(x)]) * CH;
#if defined(__SSE2__)
            // Pairs of pixels, 8 bytes at a time; the sums are the same integers as below.
            const int used = (n + 1) / 2;
            if constexpr (CH == 3 || CH == 4) {
                if (first + size_t(2 * (used - 1) * CH) + 8 <= srcBytes) {
                    const int16_t* wp = &ax.pairs[size_t(x) * size_t(groups) * 8];
                    const uint8_t* p = s + first;
                    const __m128i zero = _mm_setzero_si128();
                    __m128i acc = _mm_setzero_si128();
                    for (int q = 0; q < used; ++q, p += 2 * CH) {
                        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                        const __m128i mixed = _mm_unpacklo_epi8(two, _mm_srli_epi64(two, 8 * CH));
                        const __m128i words = _mm_unpacklo_epi8(mixed, zero);
                        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wp + 8 * q));
                        acc = _mm_add_epi32(acc, _mm_madd_epi16(words, w));
                    }
                    acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(kWeightOne >> 1)), kWeightBits);
                    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(acc, zero), zero));
                    std::memcpy(out + size_t(x) * CH, &packed, CH);
                    continue;
                }
            }
#endif
            (void)groups;
            (void)srcBytes;
            int32_t acc[CH] = {};
            const uint8_t* p = s + first;
            for (int t = 0; t < n; ++t)
                for (int c = 0; c < CH; ++c) acc[c] += wt[t] * p[t * CH + c];
            for (int c = 0; c < CH; ++c) out[size_t(x) * CH + c] = Clamp8(acc[c]);
        } else {
            int32_t acc[CH] = {};
            const int32_t* idx = &ax.index[size_t(x) * size_t(ax.maxTaps)];
            for (int t = 0; t < n; ++t) {
                const uint8_t* p = idx[t] < 0 ? bg : s + size_t(idx[t]) * CH;
                for (int c = 0; c < CH; ++c) acc[c] += wt[t] * p[c];
            }
            for (int c = 0; c < CH; ++c) out[size_t(x) * CH + c] = Clamp8(acc[c]);
        }
    }
}

// Notes:
//  1. x first: each source row is filtered along x, rounded and clamped to 0..255; then each
//     destination row is the y-weighted sum of the filtered rows, rounded and clamped.
//  2. Rows outside the picture under overflow 2 or 3 are rows of the background sample.
bool KernelResample(RasterImage& img, int32_t nw, int32_t nh, int method, int overflow,
                    bool averaging, RasterImage* dest)
{
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const Layout layout = LayoutFor(img, method);
    const bool withAlpha = img.HasAlpha() || overflow == kOverflowTransparent;
    Channels src;
    if (!LoadChannels(img, layout, withAlpha, src)) return img.Fail("Not enough memory to resample");
    const int ch = src.ch;
    const Background bg = BackgroundFor(img, nullptr, overflow);
    uint8_t bgSample[4];
    BackgroundSample(bg, layout, ch, bgSample);

    KernelAxis ax, ay;
    std::vector<uint8_t> bgRow;
    try {
        BuildKernelAxis(method, w, nw, averaging, overflow, ax);
        BuildKernelAxis(method, h, nh, averaging, overflow, ay);
        bgRow.resize(size_t(nw) * size_t(ch));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to resample");
    }
    for (size_t e = 0; e < bgRow.size(); ++e) bgRow[e] = bgSample[e % size_t(ch)];

    RasterImage out;
    if (!NewLike(img, nw, nh, img.BitsPerPixel(), out)) return img.Fail(out.LastErrorText());
    if (withAlpha && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    Channels dst;
    if (img.BitsPerPixel() == 24 && ch == 3) dst.Borrow(out);
    else if (!dst.Allocate(nw, nh, ch)) return img.Fail("Not enough memory to resample");

    const size_t len = size_t(nw) * size_t(ch);
    const int threads = ThreadsFor(nh, int64_t(len) * ay.maxTaps * 4);
    std::vector<RowCache<uint8_t>> caches;
    if (!MakeCaches(caches, threads, ay.maxTaps + 1, len)) return img.Fail("Not enough memory to resample");

    auto filterRow = [&](int32_t k, uint8_t* row) {
        const uint8_t* s = src.Row(k);
        // Bytes from this row to the end of the storage: the last row's own, plus the rows above.
        const size_t avail = size_t(h - 1 - k) * src.stride + size_t(w) * size_t(ch);
        switch (ch) {
        case 1: FilterRowX<1>(ax, s, avail, bgSample, nw, row); break;
        case 2: FilterRowX<2>(ax, s, avail, bgSample, nw, row); break;
        case 3: FilterRowX<3>(ax, s, avail, bgSample, nw, row); break;
        default: FilterRowX<4>(ax, s, avail, bgSample, nw, row); break;
        }
    };

    img.SetProgressPercent(0);
    std::vector<std::vector<const uint8_t*>> tapRows;
    try {
        tapRows.assign(size_t(threads), std::vector<const uint8_t*>(size_t(ay.maxTaps)));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to resample");
    }
    const bool ok = ForRows(img, nh, threads, 0, 100, [&](int32_t y, int worker) {
        const int16_t* wt = &ay.weight[size_t(y) * size_t(ay.maxTaps)];
        const int32_t* idx = &ay.index[size_t(y) * size_t(ay.maxTaps)];
        const int count = ay.count[size_t(y)];
        const uint8_t** rows = tapRows[size_t(worker)].data();
        for (int t = 0; t < count; ++t)
            rows[t] = idx[t] < 0 ? bgRow.data() : caches[size_t(worker)].Get(idx[t], filterRow);
        uint8_t* d = dst.Row(y);
        size_t e = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time, the weighted sum kept in registers: taps in pairs through a
        // 16-bit multiply-add (an odd last tap pairs with weight 0). The sums are the same
        // 32-bit integers as below; rounding, shift and clamp as Clamp8.
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi32(kWeightOne >> 1);
        for (; e + 16 <= len; e += 16) {
            __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
            for (int t = 0; t < count; t += 2) {
                const bool pair = t + 1 < count;
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + e));
                const __m128i r1 = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + e)) : zero;
                const __m128i w = _mm_set1_epi32(int32_t(uint32_t(uint16_t(wt[t])) |
                                                         (uint32_t(uint16_t(pair ? wt[t + 1] : 0)) << 16)));
                const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
                s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
                s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
                s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
                s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
            }
            s0 = _mm_srai_epi32(_mm_add_epi32(s0, half), kWeightBits);
            s1 = _mm_srai_epi32(_mm_add_epi32(s1, half), kWeightBits);
            s2 = _mm_srai_epi32(_mm_add_epi32(s2, half), kWeightBits);
            s3 = _mm_srai_epi32(_mm_add_epi32(s3, half), kWeightBits);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + e), bytes);
        }
#endif
        for (; e < len; ++e) {
            int32_t acc = 0;
            for (int t = 0; t < count; ++t) acc += wt[t] * rows[t][e];
            d[e] = Clamp8(acc);
        }
    });
    if (!ok) return false;
    if (!NearestSelection(img, out)) return img.Fail(out.LastErrorText());
    if (!StoreChannels(dst, layout, out, &bg)) return img.Fail("Not enough memory to resample");
    return Commit(img, out, dest);
}

bool SizeFits(RasterImage& img, int32_t w, int32_t h)
{
    if (uint64_t(w) * uint64_t(h) > RasterImage::kMaxPixels) return img.Fail("Image too large");
    return true;
}

}  // namespace

bool Resample(RasterImage& img, int32_t width, int32_t height, int mode, RasterImage* dest)
{
    if (width <= 0 || height <= 0) return false;  // no text, as callers expect
    if (!img.HasImage()) return img.Fail("No image");
    if (!SizeFits(img, width, height)) return false;
    if (mode == 1) return ResampleNearest(img, width, height, dest);
    const bool anyArea = width < img.Width() || height < img.Height();
    return IntResample(img, width, height, anyArea, false, dest);
}

bool ResampleInterpolated(RasterImage& img, int32_t width, int32_t height, int interpolation,
                          int overflow, RasterImage* dest, bool disableAveraging)
{
    if (width <= 0 || height <= 0) return false;  // no text, as callers expect
    if (!img.HasImage()) return img.Fail("No image");
    if (!KnownMethod(interpolation)) return img.Fail("ResampleInterpolated: unknown interpolation method");
    if (!SizeFits(img, width, height)) return false;
    if (interpolation == kInterpNearest) return ResampleNearest(img, width, height, dest);
    return KernelResample(img, width, height, interpolation, overflow, !disableAveraging, dest);
}

bool QIShrink(RasterImage& img, int32_t width, int32_t height, RasterImage* dest, bool force24)
{
    if (!img.HasImage()) return img.Fail("No image");
    if (width <= 0 || height <= 0) return img.Fail("QIShrink: invalid size");
    if (width > img.Width() || height > img.Height()) return img.Fail("QIShrink can't enlarge image");
    return IntResample(img, width, height, true, force24, dest);
}
