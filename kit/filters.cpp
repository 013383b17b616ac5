// filters.cpp: neighbourhood filters and warps (see filters.h for the rules).
#include "kit/filters.h"

#include "kit/huge_pages.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numbers>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace kitops;

namespace {

// A snapshot's rows: a large block from kitmem (on a huge-page boundary, see huge_pages.h), a
// small one from new, neither cleared first.
struct FreeRows {
    size_t bytes = 0;
    void operator()(uint8_t* p) const
    {
        if (bytes >= kitmem::kHugePageAdviceBytes) kitmem::FreeLarge(p, bytes);
        else delete[] p;
    }
};

// An unchanged copy of rows [y0, y1) of the bitmap, taken before an operation writes.
// The rows are not zeroed first: they are copied at once, on several threads, so that each
// thread's first touch of its pages is its own copy.
struct Snapshot {
    std::unique_ptr<uint8_t[], FreeRows> data;
    int32_t y0 = 0;
    size_t stride = 0;
    const uint8_t* Row(int32_t y) const { return data.get() + size_t(y - y0) * stride; }
};

bool TakeSnapshot(RasterImage& img, int32_t y0, int32_t y1, Snapshot& s, const char* name)
{
    y0 = std::max(y0, 0);
    y1 = std::min(y1, img.Height());
    s.y0 = y0;
    s.stride = img.Stride();
    const size_t bytes = std::max<size_t>(size_t(std::max(y1 - y0, 0)) * s.stride, 1);
    uint8_t* rows = bytes >= kitmem::kHugePageAdviceBytes ? static_cast<uint8_t*>(kitmem::AllocateLarge(bytes))
                                                          : new (std::nothrow) uint8_t[bytes];
    if (!rows) {
        std::string text = std::string(name) + ": not enough memory";
        return img.Fail(text.c_str());
    }
    s.data = std::unique_ptr<uint8_t[], FreeRows>(rows, FreeRows{bytes});
    RunRows(img, y0, y1, int64_t(s.stride),
            [&](int32_t y) { std::memcpy(s.data.get() + size_t(y - y0) * s.stride, img.Row(y), s.stride); },
            RunOptions{false, false, 0});
    return true;
}

bool NoImage(RasterImage& img, const char* name)
{
    std::string text = std::string(name) + ": no image";
    return img.Fail(text.c_str());
}

// Runs op(image, channels) on 24-bit images (3 channels), on grey 8-bit images (1 channel, the
// index is the level) when allowGrey, and on a 24-bit working copy of any other palette image.
bool Dispatch(RasterImage& img, const char* name, bool allowGrey,
              const std::function<bool(RasterImage&, int)>& op)
{
    if (!img.HasImage()) return NoImage(img, name);
    if (img.BitsPerPixel() == 24) return op(img, 3);
    if (allowGrey && IsGrey8(img)) return op(img, 1);
    return WithTrueColour(img, [&](RasterImage& work) { return op(work, 3); });
}

inline uint8_t Clamp255(int64_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Window offsets of a size-k window (note 4 of filters.h).
inline int WindowLo(int k) { return -(k / 2); }
inline int WindowHi(int k) { return (k - 1) / 2; }

// Position-seeded generator (splitmix64): the same stream for a pixel on any thread count.
inline uint64_t Mix64(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
inline uint64_t PixelRandom(uint64_t salt, int32_t x, int32_t y)
{
    return Mix64(salt ^ (uint64_t(uint32_t(y)) << 32 | uint32_t(x)));
}
inline int32_t UniformIn(uint64_t r, int32_t lo, int32_t hi)
{
    return lo + int32_t(r % uint64_t(int64_t(hi) - lo + 1));
}

// ---------------------------------------------------------------------------------------------
// Convolve

struct ConvolveCtx {
    int32_t w, h;
    int n, half;
    std::vector<int32_t> k;  // k[(dy + half) * n + (dx + half)], dy > 0 = rows above
    int64_t total;           // T
    int32_t divisor, offset;
    std::vector<uint8_t> lut;  // interior results by S - sMin, when the range is small
    int64_t sMin = 0;
    // 16-bit sums: S / |divisor| truncated is (mulhi(S, magic) >> magicShift) + (S < 0) for
    // every interior S when magic > 0 (see FindMagic).
    int16_t magic = 0;
    int magicShift = 0;
};

// Looks for a multiplier and shift that give the truncated quotient s / d (d >= 2) for every
// s in [lo, hi] (|s| below 2^15) in 16-bit lanes, checking each s; false when none does.
bool FindMagic(int64_t lo, int64_t hi, int32_t d, int16_t& magic, int& shift)
{
    for (int sh = 0; sh < 16; ++sh) {
        const int64_t m = ((int64_t(1) << (16 + sh)) + d - 1) / d;
        if (m > 32767) return false;
        bool exact = true;
        for (int64_t v = lo; v <= hi && exact; ++v) {
            const int64_t high = (v * m) >> 16;  // arithmetic: floor, as the vector multiply gives it
            exact = (high >> sh) + (v < 0 ? 1 : 0) == v / d;
        }
        if (exact) {
            magic = int16_t(m);
            shift = sh;
            return true;
        }
    }
    return false;
}

// S is at most 25 * 255 * 2^31 (about 2^44) in magnitude and T, W at most 25 * 2^31 (about
// 2^36), so S * T and divisor * W can pass 64 bits for large cells; they are formed in 128 bits,
// where they cannot overflow whatever the cells, divisor and offset.
inline uint8_t ConvolveResult(const ConvolveCtx& c, int64_t s, int64_t wsum)
{
    int64_t v;
    if (c.divisor == 0 || wsum == 0) {
        v = int64_t(c.offset) + s;
    } else if (wsum == c.total) {
        v = int64_t(c.offset) + s / c.divisor;
    } else {
        const __int128 q = (__int128(s) * c.total) / (__int128(c.divisor) * wsum);
        const __int128 r = __int128(c.offset) + q;
        v = r < 0 ? -1 : (r > 255 ? 256 : int64_t(r));
    }
    return Clamp255(v);
}

// One pixel near the border: taps outside the picture are left out. rows are the source rows
// of its output row y: rows[i] is row y + i - half as it was before the operation, null outside
// the picture.
template <int C>
void ConvolveBorderPixel(const ConvolveCtx& c, const uint8_t* const* rows, int32_t x, uint8_t* out)
{
    int64_t s[C] = {};
    int64_t wsum = 0;
    for (int dy = -c.half; dy <= c.half; ++dy) {
        const uint8_t* row = rows[dy + c.half];
        if (!row) continue;
        for (int dx = -c.half; dx <= c.half; ++dx) {
            int32_t xx = x + dx;
            if (xx < 0 || xx >= c.w) continue;
            int32_t cell = c.k[size_t((dy + c.half) * c.n + dx + c.half)];
            wsum += cell;
            for (int ch = 0; ch < C; ++ch) s[ch] += int64_t(cell) * row[size_t(xx) * C + ch];
        }
    }
    for (int ch = 0; ch < C; ++ch) out[ch] = ConvolveResult(c, s[ch], wsum);
}

// Interior sums of bytes [0, len) from the tap rows r (r[i] points at the byte of the window's
// left column, row i): every tap inside, so W == T. A plain loop the compiler vectorises (in
// the narrowest integer type that cannot overflow).
template <int N, int C, class Acc>
void ConvolveSumsPlain(const int32_t* cells, const uint8_t* const* rows, size_t len, Acc* __restrict sums)
{
    Acc kk[N * N];
    for (int i = 0; i < N * N; ++i) kk[i] = Acc(cells[i]);
    const uint8_t* __restrict r[N];
    for (int i = 0; i < N; ++i) r[i] = rows[i];
    for (size_t b = 0; b < len; ++b) {
        Acc s = 0;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) s = Acc(s + kk[i * N + j] * Acc(r[i][b + size_t(j * C)]));
        sums[b] = s;
    }
}

#if defined(__x86_64__)
// The lanes of the AVX2 sums: 16 sums of 16 bits or 8 of 32 bits a step.
template <class Acc>
struct SumLanes;
template <>
struct SumLanes<int16_t> {
    static constexpr size_t kStep = 16;
    __attribute__((target("avx2"), always_inline)) static __m256i Cell(int32_t v) { return _mm256_set1_epi16(int16_t(v)); }
    __attribute__((target("avx2"), always_inline)) static __m256i MulAdd(__m256i s, const uint8_t* p, __m256i k)
    {
        const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        return _mm256_add_epi16(s, _mm256_mullo_epi16(v, k));
    }
};
template <>
struct SumLanes<int32_t> {
    static constexpr size_t kStep = 8;
    __attribute__((target("avx2"), always_inline)) static __m256i Cell(int32_t v) { return _mm256_set1_epi32(v); }
    __attribute__((target("avx2"), always_inline)) static __m256i MulAdd(__m256i s, const uint8_t* p, __m256i k)
    {
        const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm256_add_epi32(s, _mm256_mullo_epi32(v, k));
    }
};

// The sums of ConvolveSumsPlain with AVX2, a step of lanes at a time. The sums are integers
// that fit their type (and 16-bit lanes wrap as the plain loop's conversion does), so the order
// of the additions changes no value. The reads stay within the bytes the plain loop reads.
template <int N, int C, class Acc>
__attribute__((target("avx2"))) void ConvolveSumsAvx2(const int32_t* cells, const uint8_t* const* r, size_t len,
                                                      Acc* sums)
{
    using L = SumLanes<Acc>;
    __m256i k[N * N];
    for (int i = 0; i < N * N; ++i) k[i] = L::Cell(cells[i]);
    size_t b = 0;
    for (; b + L::kStep <= len; b += L::kStep) {
        __m256i s = _mm256_setzero_si256();
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) s = L::MulAdd(s, r[i] + b + size_t(j * C), k[i * N + j]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + b), s);
    }
    for (; b < len; ++b) {
        Acc s = 0;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) s = Acc(s + Acc(cells[i * N + j]) * Acc(r[i][b + size_t(j * C)]));
        sums[b] = s;
    }
}

// 16-bit sums of cells that fit 8 signed bits (always so where 16 bits hold the sums: no cell
// passes 64 in magnitude), 32 bytes a step: the taps go in pairs through a multiply-add of
// bytes, whose pair sums (at most 255 x 64 in magnitude) never saturate. The rest goes to
// ConvolveSumsAvx2.
template <int N, int C>
__attribute__((target("avx2"))) void ConvolveSumsPairsAvx2(const int32_t* cells, const uint8_t* const* r, size_t len,
                                                           int16_t* sums)
{
    constexpr int kPairs = (N * N + 1) / 2;
    __m256i k[kPairs];
    for (int q = 0; q < kPairs; ++q) {
        const int32_t second = 2 * q + 1 < N * N ? cells[2 * q + 1] : 0;
        k[q] = _mm256_set1_epi16(int16_t(uint16_t(uint8_t(int8_t(cells[2 * q]))) | uint16_t(uint8_t(int8_t(second)) << 8)));
    }
    auto tap = [&](int t) { return r[t / N] + size_t((t % N) * C); };
    size_t b = 0;
    for (; b + 32 <= len; b += 32) {
        __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
        for (int q = 0; q < kPairs; ++q) {
            const int t = 2 * q;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tap(t) + b));
            // An odd last tap pairs with itself under the cell 0.
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tap(t + 1 < N * N ? t + 1 : t) + b));
            lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, c), k[q]));
            hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, c), k[q]));
        }
        // The unpacks work within 128-bit lanes: lo holds bytes 0-7 and 16-23, hi 8-15 and 24-31.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + b), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + b + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    const uint8_t* rest[N];
    for (int i = 0; i < N; ++i) rest[i] = r[i] + b;
    ConvolveSumsAvx2<N, C, int16_t>(cells, rest, len - b, sums + b);
}

#endif

// Interior span [x0, x1) of an output row: the sums of its bytes into sums.
template <int N, int C, class Acc>
void ConvolveInteriorSpan(const ConvolveCtx& c, const uint8_t* const* rows, int32_t x0, int32_t x1, Acc* sums)
{
    constexpr int H = N / 2;
    const size_t b0 = size_t(x0) * C, len = size_t(x1 - x0) * C;
    const uint8_t* r[N];
    for (int i = 0; i < N; ++i) r[i] = rows[i] - H * C + b0;
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Acc, int16_t>) {
        if (kitops::HasAvx2()) return ConvolveSumsPairsAvx2<N, C>(c.k.data(), r, len, sums);
    } else if constexpr (std::is_same_v<Acc, int32_t>) {
        if (kitops::HasAvx2()) return ConvolveSumsAvx2<N, C, Acc>(c.k.data(), r, len, sums);
    }
#endif
    ConvolveSumsPlain<N, C, Acc>(c.k.data(), r, len, sums);
}

// Interior results (W == T) of 16-bit sums, several at a time, as ConvolveResult gives them:
// offset + S, or offset + S / divisor truncated toward zero, clamped to 0..255. The quotient is
// taken in single precision and truncated: S and the divisor are exact there, and for |S| < 2^15
// the correctly rounded quotient never reaches the next integer (it is at least 1 / |divisor|
// away, far more than half a unit in the last place), so the truncation is the integer one.
// Returns how many leading results it wrote (0 where the conditions for this do not hold).
size_t ConvolveResults16(const ConvolveCtx& c, const int16_t* sums, size_t len, uint8_t* out);

// Offsets and divisors for which the single-precision quotient above is exact.
bool Results16Apply(const ConvolveCtx& c)
{
    constexpr int32_t kExactFloat = 1 << 24;
    return c.offset >= -(1 << 30) && c.offset <= (1 << 30) && c.divisor >= -kExactFloat && c.divisor <= kExactFloat;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) size_t ConvolveResults16Avx2(const ConvolveCtx& c, const int16_t* sums, size_t len,
                                                             uint8_t* out)
{
    const bool divide = c.divisor != 0 && c.total != 0;
    const __m256 d = _mm256_set1_ps(float(divide ? c.divisor : 1));
    const __m256i off = _mm256_set1_epi32(c.offset);
    size_t b = 0;
    for (; b + 16 <= len; b += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + b));
        __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(s));
        __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(s, 1));
        if (divide) {
            lo = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(lo), d));
            hi = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(hi), d));
        }
        lo = _mm256_add_epi32(lo, off);
        hi = _mm256_add_epi32(hi, off);
        // The packs work within 128-bit lanes: put the words back in order before the bytes.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), bytes);
    }
    return b;
}
#endif

#if defined(__x86_64__)
// The same results with the multiplier of FindMagic, 32 at a time in 16-bit lanes: |S| is below
// 2^14, so the quotient is too; the offset is first clamped to +-16640, which changes no result
// (beyond that every result is 0 or 255 either way) and keeps the sum within 16 bits.
__attribute__((target("avx2"))) size_t ConvolveResults16Magic(const ConvolveCtx& c, const int16_t* sums, size_t len,
                                                              uint8_t* out)
{
    const __m256i m = _mm256_set1_epi16(c.magic);
    const __m128i shift = _mm_cvtsi32_si128(c.magicShift);
    const __m256i off = _mm256_set1_epi16(int16_t(std::clamp(c.offset, -16640, 16640)));
    const bool negate = c.divisor < 0;
    auto quotient = [&](__m256i s) __attribute__((target("avx2"))) {
        __m256i q = _mm256_sub_epi16(_mm256_sra_epi16(_mm256_mulhi_epi16(s, m), shift), _mm256_srai_epi16(s, 15));
        if (negate) q = _mm256_sub_epi16(_mm256_setzero_si256(), q);
        return _mm256_add_epi16(q, off);
    };
    size_t b = 0;
    for (; b + 32 <= len; b += 32) {
        const __m256i v0 = quotient(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + b)));
        const __m256i v1 = quotient(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + b + 16)));
        // The pack works within 128-bit lanes; the permutation puts the bytes back in order.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), bytes);
    }
    return b;
}
#endif

size_t ConvolveResults16(const ConvolveCtx& c, const int16_t* sums, size_t len, uint8_t* out)
{
    if (!Results16Apply(c)) return 0;
    size_t b = 0;
#if defined(__x86_64__)
    if (kitops::HasAvx2()) {
        if (c.magic > 0) b = ConvolveResults16Magic(c, sums, len, out);
        b += ConvolveResults16Avx2(c, sums + b, len - b, out + b);
    }
#endif
#if defined(__SSE2__)
    const bool divide = c.divisor != 0 && c.total != 0;
    const __m128 d = _mm_set1_ps(float(divide ? c.divisor : 1));
    const __m128i off = _mm_set1_epi32(c.offset);
    for (; b + 8 <= len; b += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + b));
        __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
        __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
        if (divide) {
            lo = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(lo), d));
            hi = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(hi), d));
        }
        lo = _mm_add_epi32(lo, off);
        hi = _mm_add_epi32(hi, off);
        // Saturation to 16 bits keeps the sign, so the unsigned saturation clamps to 0..255.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + b), bytes);
    }
#else
    (void)sums;
    (void)len;
    (void)out;
#endif
    return b;
}

// Output row y from its source rows (see ConvolveBorderPixel), written into the image.
template <int N, int C, class Acc>
void ConvolveRow(RasterImage& img, const ConvolveCtx& c, const Region& r, int32_t y, const uint8_t* const* rows,
                 Acc* sums)
{
    uint8_t* out = img.Row(y);
    const bool sel = img.HasSelection();
    const bool rowInterior = y - c.half >= 0 && y + c.half < c.h;
    int32_t ix0 = std::max(r.left, c.half), ix1 = std::min(r.right, c.w - c.half);
    if (!rowInterior || ix0 >= ix1) ix0 = ix1 = r.left;
    for (int32_t x = r.left; x < ix0; ++x)
        if (!sel || img.SelectionContainsFast(x, y)) ConvolveBorderPixel<C>(c, rows, x, out + size_t(x) * C);
    if (ix0 < ix1) {
        ConvolveInteriorSpan<N, C, Acc>(c, rows, ix0, ix1, sums);
        const size_t len = size_t(ix1 - ix0) * C;
        uint8_t* o = out + size_t(ix0) * C;
        if (!c.lut.empty()) {
            const uint8_t* lut = c.lut.data();
            const int32_t off = int32_t(-c.sMin);
            if (!sel) {
                size_t b = 0;
                if constexpr (std::is_same_v<Acc, int16_t>) b = ConvolveResults16(c, sums, len, o);
                for (; b < len; ++b) o[b] = lut[int32_t(sums[b]) + off];
            } else {
                for (int32_t x = ix0; x < ix1; ++x)
                    if (img.SelectionContainsFast(x, y))
                        for (int ch = 0; ch < C; ++ch)
                            o[size_t(x - ix0) * C + ch] = lut[int32_t(sums[size_t(x - ix0) * C + ch]) + off];
            }
        } else {
            for (int32_t x = ix0; x < ix1; ++x) {
                if (sel && !img.SelectionContainsFast(x, y)) continue;
                for (int ch = 0; ch < C; ++ch)
                    o[size_t(x - ix0) * C + ch] = ConvolveResult(c, int64_t(sums[size_t(x - ix0) * C + ch]), c.total);
            }
        }
    }
    for (int32_t x = std::max(ix1, r.left); x < r.right; ++x)
        if (!sel || img.SelectionContainsFast(x, y)) ConvolveBorderPixel<C>(c, rows, x, out + size_t(x) * C);
}

// Notes:
//  1. The result is written into the image's own rows, without a copy of the whole picture
//     (a fresh copy of a large picture costs more in first touches of its pages than the
//     convolution itself). The rows of the region are cut into bands, one worker each, and a
//     band's rows are done from the bottom up: before row y is written, its bytes go into a
//     ring of the last half + 1 rows, where the rows below y that the band has written are
//     still read as they were.
//  2. Rows within half a window of a band that other bands write (its halo) are copied before
//     any band starts. Rows outside the region are never written and are read in place.
//  3. Progress and the abort flag per row, as RunRows does.
template <class Acc>
bool ConvolveRows(RasterImage& img, const ConvolveCtx& c, const Region& r, int C)
{
    const int32_t rows = r.Height();
    const int half = c.half;
    const size_t stride = img.Stride();
    const int threads = RowThreadCount(rows, int64_t(r.Width()) * C * c.n * 2);
    // Two bands a thread, so that a thread slowed by other work holds the rest up less.
    const int bands = int(std::min<int64_t>(threads <= 1 ? 1 : int64_t(threads) * 2, rows));
    auto bandStart = [&](int b) { return r.bottom + int32_t(int64_t(rows) * b / bands); };
    // Halo rows of band b: slot i < half is row y0 - half + i, slot half + i is row y1 + i.
    std::vector<uint8_t> halo;
    try {
        halo.resize(size_t(bands) * size_t(2 * half) * stride);
    } catch (const std::bad_alloc&) {
        return img.Fail("Convolve: not enough memory");
    }
    auto haloRow = [&](int b, int slot) { return halo.data() + (size_t(b) * size_t(2 * half) + size_t(slot)) * stride; };
    for (int b = 0; b < bands; ++b) {
        const int32_t y0 = bandStart(b), y1 = bandStart(b + 1);
        for (int i = 0; i < half; ++i) {
            const int32_t below = y0 - half + i, above = y1 + i;
            if (below >= r.bottom) std::memcpy(haloRow(b, i), img.Row(below), stride);
            if (above < r.top) std::memcpy(haloRow(b, half + i), img.Row(above), stride);
        }
    }
    RasterImage& ctl = ControlImage(img);
    std::atomic<int64_t> done{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> noMemory{false};
    auto band = [&](int b) {
        const int32_t y0 = bandStart(b), y1 = bandStart(b + 1);
        thread_local std::vector<Acc> sumStore;
        thread_local std::vector<uint8_t> ringStore;
        try {
            if (sumStore.size() < size_t(c.w) * size_t(C)) sumStore.resize(size_t(c.w) * size_t(C));
            if (ringStore.size() < size_t(half + 1) * stride) ringStore.resize(size_t(half + 1) * stride);
        } catch (const std::bad_alloc&) {
            noMemory.store(true, std::memory_order_relaxed);
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        auto ring = [&](int32_t yy) { return ringStore.data() + size_t((yy - y0) % (half + 1)) * stride; };
        const uint8_t* src[5];
        for (int32_t y = y0; y < y1; ++y) {
            if (stopped.load(std::memory_order_relaxed) || ctl.Aborted()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            std::memcpy(ring(y), img.Row(y), stride);
            for (int i = 0; i < c.n; ++i) {
                const int32_t yy = y + i - half;
                if (yy < 0 || yy >= c.h) src[i] = nullptr;
                else if (yy < r.bottom || yy >= r.top) src[i] = img.Row(yy);
                else if (yy < y0) src[i] = haloRow(b, yy - (y0 - half));
                else if (yy >= y1) src[i] = haloRow(b, half + (yy - y1));
                else if (yy <= y) src[i] = ring(yy);
                else src[i] = img.Row(yy);
            }
            Acc* sums = sumStore.data();
            if (c.n == 3) {
                if (C == 1) ConvolveRow<3, 1, Acc>(img, c, r, y, src, sums); else ConvolveRow<3, 3, Acc>(img, c, r, y, src, sums);
            } else {
                if (C == 1) ConvolveRow<5, 1, Acc>(img, c, r, y, src, sums); else ConvolveRow<5, 3, Acc>(img, c, r, y, src, sums);
            }
            const int32_t percent = int32_t((done.fetch_add(1, std::memory_order_relaxed) + 1) * 100 / rows);
            if (bands == 1) ctl.SetProgressPercent(percent);  // one band: in order, as a serial RunRows
            else RaiseProgress(ctl, percent);
        }
    };
    RunOnThreads(bands, band);
    if (noMemory.load()) return img.Fail("Convolve: not enough memory");
    return !stopped.load();
}

bool ConvolveOn(RasterImage& img, int C, const int32_t* kernel, int n, int32_t divisor, int32_t offset)
{
    const Region r = RegionOf(img);
    if (r.Empty()) return true;
    ConvolveCtx c;
    c.w = img.Width();
    c.h = img.Height();
    c.n = n;
    c.half = n / 2;
    c.divisor = divisor;
    c.offset = offset;
    c.k.resize(size_t(n) * n);
    c.total = 0;
    int64_t pos = 0, neg = 0;
    for (int kr = 0; kr < n; ++kr)
        for (int kc = 0; kc < n; ++kc) {
            int32_t cell = kernel[kr * n + kc];
            c.k[size_t((n - 1 - kr) * n + kc)] = cell;  // note 5: the first kernel row is the top
            c.total += cell;
            (cell > 0 ? pos : neg) += cell;
        }
    // Interior sums lie in [255 * neg, 255 * pos]; a table replaces the division when that
    // range is small.
    if (pos - neg <= 16384) {
        c.sMin = 255 * neg;
        c.lut.resize(size_t(255 * (pos - neg) + 1));
        for (size_t i = 0; i < c.lut.size(); ++i) c.lut[i] = ConvolveResult(c, c.sMin + int64_t(i), c.total);
    }
    // Interior sums lie in [255 * neg, 255 * pos]: 16 bits hold them for small kernels (the
    // presets), 32 bits for most others.
    const int64_t widest = 255 * std::max(pos, -neg) * 2;
    if (widest < (int64_t(1) << 15)) {
        // |divisor| in 64 bits: the most negative int has no positive counterpart in 32.
        const int64_t magnitude = divisor < 0 ? -int64_t(divisor) : int64_t(divisor);
        if (divisor != 0 && c.total != 0 && magnitude >= 2 && magnitude < (1 << 15))
            if (!FindMagic(255 * neg, 255 * pos, int32_t(magnitude), c.magic, c.magicShift)) c.magic = 0;
        return ConvolveRows<int16_t>(img, c, r, C);
    }
    if (widest < (int64_t(1) << 31)) return ConvolveRows<int32_t>(img, c, r, C);
    return ConvolveRows<int64_t>(img, c, r, C);
}

// ---------------------------------------------------------------------------------------------
// Window operations: min, max, range, median

enum class WindowOp { Min, Max, Edge };

bool WindowMinMaxOn(RasterImage& img, int C, int k, WindowOp op, const char* name)
{
    const Region r = RegionOf(img);
    if (r.Empty()) return true;
    const int lo = WindowLo(k), hi = WindowHi(k);
    Snapshot snap;
    if (!TakeSnapshot(img, r.bottom + lo, r.top + hi, snap, name)) return false;
    const int32_t w = img.Width(), h = img.Height();
    const bool sel = img.HasSelection();
    const int32_t xa = std::max(r.left + lo, 0), xb = std::min(r.right - 1 + hi, w - 1);
    auto body = [&](int32_t y) {
        thread_local std::vector<uint8_t> vmin, vmax;
        const size_t nb = size_t(xb - xa + 1) * C;
        vmin.assign(nb, 255);
        vmax.assign(nb, 0);
        for (int32_t yy = std::max(y + lo, 0); yy <= std::min(y + hi, h - 1); ++yy) {
            const uint8_t* row = snap.Row(yy) + size_t(xa) * C;
            for (size_t j = 0; j < nb; ++j) {
                vmin[j] = std::min(vmin[j], row[j]);
                vmax[j] = std::max(vmax[j], row[j]);
            }
        }
        uint8_t* out = img.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            const int32_t x0 = std::max(x + lo, 0), x1 = std::min(x + hi, w - 1);
            for (int ch = 0; ch < C; ++ch) {
                uint8_t mn = 255, mx = 0;
                for (int32_t xx = x0; xx <= x1; ++xx) {
                    mn = std::min(mn, vmin[size_t(xx - xa) * C + ch]);
                    mx = std::max(mx, vmax[size_t(xx - xa) * C + ch]);
                }
                out[size_t(x) * C + ch] = op == WindowOp::Min ? mn : op == WindowOp::Max ? mx : uint8_t(255 - (mx - mn));
            }
        }
    };
    return RunRows(img, r.bottom, r.top, int64_t(r.Width()) * C * k, body);
}

inline uint8_t Med3(uint8_t a, uint8_t b, uint8_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The 3 x 3 median of the interior span [fx0, fx1) of row y. Each column of three is sorted
// once; the median of the window is then med3(max of the lows, med3 of the middles, min of the
// highs). Straight min / max loops over bytes, which the compiler vectorises.
template <int C>
void Median3Span(RasterImage& img, const Snapshot& snap, int32_t y, int32_t fx0, int32_t fx1,
                 uint8_t* __restrict lo, uint8_t* __restrict mid, uint8_t* __restrict hi)
{
    const size_t b0 = size_t(fx0 - 1) * C, nb = size_t(fx1 - fx0 + 2) * C;
    const uint8_t* __restrict ra = snap.Row(y - 1) + b0;
    const uint8_t* __restrict rb = snap.Row(y) + b0;
    const uint8_t* __restrict rc = snap.Row(y + 1) + b0;
    for (size_t j = 0; j < nb; ++j) {
        const uint8_t a = ra[j], b = rb[j], c = rc[j];
        const uint8_t mn = std::min(a, b), mx = std::max(a, b);
        lo[j] = std::min(mn, c);
        hi[j] = std::max(mx, c);
        mid[j] = std::max(mn, std::min(mx, c));
    }
    const size_t span = size_t(fx1 - fx0) * C;
    uint8_t* __restrict o = img.Row(y) + size_t(fx0) * C;
    const uint8_t* __restrict l = lo;
    const uint8_t* __restrict m = mid;
    const uint8_t* __restrict u = hi;
    if (!img.HasSelection()) {
        for (size_t j = 0; j < span; ++j) {
            const uint8_t a = std::max(std::max(l[j], l[j + C]), l[j + 2 * C]);
            const uint8_t b = Med3(m[j], m[j + C], m[j + 2 * C]);
            const uint8_t c = std::min(std::min(u[j], u[j + C]), u[j + 2 * C]);
            o[j] = Med3(a, b, c);
        }
        return;
    }
    for (int32_t x = fx0; x < fx1; ++x) {
        if (!img.SelectionContainsFast(x, y)) continue;
        for (int ch = 0; ch < C; ++ch) {
            const size_t j = size_t(x - fx0) * C + size_t(ch);
            const uint8_t a = std::max(std::max(l[j], l[j + C]), l[j + 2 * C]);
            const uint8_t b = Med3(m[j], m[j + C], m[j + 2 * C]);
            const uint8_t c = std::min(std::min(u[j], u[j + C]), u[j + 2 * C]);
            o[j] = Med3(a, b, c);
        }
    }
}

bool MedianOn(RasterImage& img, int C, int k)
{
    const Region r = RegionOf(img);
    if (r.Empty()) return true;
    const int lo = WindowLo(k), hi = WindowHi(k);
    Snapshot snap;
    if (!TakeSnapshot(img, r.bottom + lo, r.top + hi, snap, "Median")) return false;
    const int32_t w = img.Width(), h = img.Height();
    const bool sel = img.HasSelection();

    auto generic = [&](int32_t x, int32_t y, uint8_t* out, std::vector<uint8_t>& vals) {
        const int32_t x0 = std::max(x + lo, 0), x1 = std::min(x + hi, w - 1);
        const int32_t y0 = std::max(y + lo, 0), y1 = std::min(y + hi, h - 1);
        for (int ch = 0; ch < C; ++ch) {
            vals.clear();
            for (int32_t yy = y0; yy <= y1; ++yy) {
                const uint8_t* row = snap.Row(yy);
                for (int32_t xx = x0; xx <= x1; ++xx) vals.push_back(row[size_t(xx) * C + ch]);
            }
            auto mid = vals.begin() + ptrdiff_t(vals.size() / 2);
            std::nth_element(vals.begin(), mid, vals.end());
            out[size_t(x) * C + ch] = *mid;
        }
    };

    auto body = [&](int32_t y) {
        thread_local std::vector<uint8_t> vals, columns;
        uint8_t* out = img.Row(y);
        int32_t fx0 = r.left, fx1 = r.left;  // span done by the 3 x 3 fast path
        if (k == 3 && y >= 1 && y + 1 < h) {
            fx0 = std::max(r.left, 1);
            fx1 = std::max(fx0, std::min(r.right, w - 1));
        }
        if (fx0 < fx1) {
            const size_t nb = size_t(fx1 - fx0 + 2) * size_t(C);
            if (columns.size() < 3 * nb) columns.resize(3 * nb);
            uint8_t* base = columns.data();
            if (C == 1) Median3Span<1>(img, snap, y, fx0, fx1, base, base + nb, base + 2 * nb);
            else Median3Span<3>(img, snap, y, fx0, fx1, base, base + nb, base + 2 * nb);
        }
        for (int32_t x = r.left; x < r.right; ++x) {
            if (x >= fx0 && x < fx1) continue;
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            generic(x, y, out, vals);
        }
    };
    return RunRows(img, r.bottom, r.top, int64_t(r.Width()) * C * k * 2, body);
}

// ---------------------------------------------------------------------------------------------
// Warps

// Bilinear sample of channel values at (fx, fy), pixel centres at integer coordinates,
// positions clamped to the picture.
template <int C>
void SampleBilinear(const Snapshot& s, int32_t w, int32_t h, double fx, double fy, uint8_t* out)
{
    fx = std::clamp(fx, 0.0, double(w - 1));
    fy = std::clamp(fy, 0.0, double(h - 1));
    const int32_t x0 = int32_t(fx), y0 = int32_t(fy);
    const int32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double ax = fx - x0, ay = fy - y0;
    const uint8_t* r0 = s.Row(y0);
    const uint8_t* r1 = s.Row(y1);
    for (int c = 0; c < C; ++c) {
        double top = r1[size_t(x0) * C + c] * (1 - ax) + r1[size_t(x1) * C + c] * ax;
        double bottom = r0[size_t(x0) * C + c] * (1 - ax) + r0[size_t(x1) * C + c] * ax;
        double v = bottom * (1 - ay) + top * ay;
        out[c] = Clamp255(int64_t(v + 0.5));
    }
}

// Source position of the warp for output pixel (x, y); false leaves the pixel as it is.
struct WarpGeometry {
    int type;
    double cx, cy, R, s, hw, amount;
    int32_t left;
    bool Source(int32_t x, int32_t y, double& sx, double& sy) const
    {
        const double dx = x - cx, dy = y - cy;
        sx = x;
        sy = y;
        if (type <= 2) {
            const double d = std::sqrt(dx * dx + dy * dy);
            if (R <= 0 || d >= R) return false;
            const double t = d / R;
            if (type == 2) {
                const double a = std::atan2(dy, dx) + s * std::numbers::pi * (1 - t) * (1 - t);
                sx = cx + d * std::cos(a);
                sy = cy + d * std::sin(a);
            } else if (d > 0) {
                const double ts = type == 0 ? std::pow(t, 1 + s) : std::pow(t, 1 / (1 + s));
                const double f = ts * R / d;
                sx = cx + dx * f;
                sy = cy + dy * f;
            }
        } else if (type == 3) {
            if (hw <= 0) return false;
            const double u = std::clamp(dx / hw, -1.0, 1.0);
            const double sc = std::min(s, 1.0);
            sx = cx + hw * ((1 - sc) * u + sc * (2 / std::numbers::pi) * std::asin(u));
        } else {
            sx = x + amount * double(((x - left) % 8) - 4);
        }
        return true;
    }
};

template <int C>
bool CircleWarpT(RasterImage& img, const Region& r, const WarpGeometry& g)
{
    Snapshot snap;
    if (!TakeSnapshot(img, 0, img.Height(), snap, "CircleWarp")) return false;
    const int32_t w = img.Width(), h = img.Height();
    const bool sel = img.HasSelection();
    return RunRows(img, r.bottom, r.top, int64_t(r.Width()) * 16, [&](int32_t y) {
        uint8_t* out = img.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            double sx, sy;
            if (g.Source(x, y, sx, sy)) SampleBilinear<C>(snap, w, h, sx, sy, out + size_t(x) * C);
        }
    });
}

bool CircleWarpOn(RasterImage& img, int C, int type, int32_t radius, double amount)
{
    const Region r = RegionOf(img);
    if (r.Empty()) return true;
    WarpGeometry g;
    g.type = type;
    g.cx = (r.left + r.right - 1) / 2.0;
    g.cy = (r.bottom + r.top - 1) / 2.0;
    g.R = radius > 0 ? double(radius) : std::min(r.Width(), r.Height()) / 2.0;
    g.s = std::max(amount / 100.0, 0.0);
    g.hw = r.Width() / 2.0;
    g.amount = amount;
    g.left = r.left;
    return C == 1 ? CircleWarpT<1>(img, r, g) : CircleWarpT<3>(img, r, g);
}

}  // namespace

// =============================================================================================

bool Convolve(RasterImage& img, const int32_t* kernel, int size, int32_t divisor, int32_t offset)
{
    if (!img.HasImage()) return NoImage(img, "Convolve");
    if (!kernel) return img.Fail("Convolve: no kernel");
    if (size != 3 && size != 5) return img.Fail("Convolve: the kernel size must be 3 or 5");
    return Dispatch(img, "Convolve", true,
                    [&](RasterImage& m, int C) { return ConvolveOn(m, C, kernel, size, divisor, offset); });
}

bool Median(RasterImage& img, int size)
{
    if (!img.HasImage()) return NoImage(img, "Median");
    if (size < 1 || size > 64) return img.Fail("Median: the window size must be 1 to 64");
    return Dispatch(img, "Median", true, [&](RasterImage& m, int C) { return MedianOn(m, C, size); });
}

bool Erode(RasterImage& img, int size)
{
    if (!img.HasImage()) return NoImage(img, "Erode");
    if (size < 1 || size > 64) return img.Fail("Erode: the window size must be 1 to 64");
    return Dispatch(img, "Erode", true,
                    [&](RasterImage& m, int C) { return WindowMinMaxOn(m, C, size, WindowOp::Min, "Erode"); });
}

bool Dilate(RasterImage& img, int size)
{
    if (!img.HasImage()) return NoImage(img, "Dilate");
    if (size < 1 || size > 64) return img.Fail("Dilate: the window size must be 1 to 64");
    return Dispatch(img, "Dilate", true,
                    [&](RasterImage& m, int C) { return WindowMinMaxOn(m, C, size, WindowOp::Max, "Dilate"); });
}

bool Edge(RasterImage& img, int size)
{
    if (!img.HasImage()) return NoImage(img, "Edge");
    if (size < 1 || size > 64) return img.Fail("Edge: the window size must be 1 to 64");
    return Dispatch(img, "Edge", true,
                    [&](RasterImage& m, int C) { return WindowMinMaxOn(m, C, size, WindowOp::Edge, "Edge"); });
}

bool Noise(RasterImage& img, int level)
{
    if (!img.HasImage()) return NoImage(img, "Noise");
    if (level <= 0) return true;
    level = std::min(level, 255);
    return Dispatch(img, "Noise", true, [&](RasterImage& m, int C) {
        const Region r = RegionOf(m);
        const bool sel = m.HasSelection();
        return RunRows(m, r.bottom, r.top, int64_t(r.Width()) * C, [&](int32_t y) {
            uint8_t* out = m.Row(y);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (sel && !m.SelectionContainsFast(x, y)) continue;
                const int32_t n = UniformIn(PixelRandom(0x4E6F697365ull, x, y), -level, level);
                for (int c = 0; c < C; ++c) out[size_t(x) * C + c] = Clamp255(int64_t(out[size_t(x) * C + c]) + n);
            }
        });
    });
}

bool Contour(RasterImage& img)
{
    if (!img.HasImage()) return NoImage(img, "Contour");
    return Dispatch(img, "Contour", true, [&](RasterImage& m, int C) {
        const Region r = RegionOf(m);
        if (r.Empty()) return true;
        Snapshot snap;
        if (!TakeSnapshot(m, r.bottom - 1, r.top + 1, snap, "Contour")) return false;
        const int32_t w = m.Width(), h = m.Height();
        const bool sel = m.HasSelection();
        return RunRows(m, r.bottom, r.top, int64_t(r.Width()) * C * 3, [&](int32_t y) {
            uint8_t* out = m.Row(y);
            const uint8_t* centre = snap.Row(y);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (sel && !m.SelectionContainsFast(x, y)) continue;
                for (int c = 0; c < C; ++c) {
                    uint8_t mn = 255;
                    for (int32_t yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy) {
                        const uint8_t* row = snap.Row(yy);
                        for (int32_t xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx)
                            mn = std::min(mn, row[size_t(xx) * C + c]);
                    }
                    out[size_t(x) * C + c] = uint8_t(255 - (centre[size_t(x) * C + c] - mn));
                }
            }
        });
    });
}

bool Jitter(RasterImage& img, int radius)
{
    if (!img.HasImage()) return NoImage(img, "Jitter");
    if (radius <= 0) return true;
    radius = std::min(radius, 1 << 16);
    return Dispatch(img, "Jitter", true, [&](RasterImage& m, int C) {
        const Region r = RegionOf(m);
        if (r.Empty()) return true;
        Snapshot snap;
        if (!TakeSnapshot(m, r.bottom - radius, r.top + radius, snap, "Jitter")) return false;
        const int32_t w = m.Width(), h = m.Height();
        const bool sel = m.HasSelection();
        return RunRows(m, r.bottom, r.top, int64_t(r.Width()) * C, [&](int32_t y) {
            uint8_t* out = m.Row(y);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (sel && !m.SelectionContainsFast(x, y)) continue;
                const uint64_t rnd = PixelRandom(0x4A6974746572ull, x, y);
                const int32_t sx = std::clamp(x + UniformIn(rnd & 0xFFFFFFFFu, -radius, radius), 0, w - 1);
                const int32_t sy = std::clamp(y + UniformIn(rnd >> 32, -radius, radius), 0, h - 1);
                std::memcpy(out + size_t(x) * C, snap.Row(sy) + size_t(sx) * C, size_t(C));
            }
        });
    });
}

bool Trace(RasterImage& img, RgbQuad objectColour, RgbQuad traceColour)
{
    if (!img.HasImage()) return NoImage(img, "Trace");
    return Dispatch(img, "Trace", false, [&](RasterImage& m, int) {
        const Region r = RegionOf(m);
        if (r.Empty()) return true;
        Snapshot snap;
        if (!TakeSnapshot(m, r.bottom - 1, r.top + 1, snap, "Trace")) return false;
        const int32_t w = m.Width(), h = m.Height();
        const bool sel = m.HasSelection();
        auto isObject = [&](int32_t x, int32_t y) {
            const uint8_t* p = snap.Row(y) + size_t(x) * 3;
            return p[0] == objectColour.rgbBlue && p[1] == objectColour.rgbGreen && p[2] == objectColour.rgbRed;
        };
        return RunRows(m, r.bottom, r.top, int64_t(r.Width()) * 9, [&](int32_t y) {
            uint8_t* out = m.Row(y);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (sel && !m.SelectionContainsFast(x, y)) continue;
                if (!isObject(x, y)) continue;
                const bool boundary = (x > 0 && !isObject(x - 1, y)) || (x + 1 < w && !isObject(x + 1, y)) ||
                                      (y > 0 && !isObject(x, y - 1)) || (y + 1 < h && !isObject(x, y + 1));
                uint8_t* p = out + size_t(x) * 3;
                if (boundary) {
                    p[0] = traceColour.rgbBlue;
                    p[1] = traceColour.rgbGreen;
                    p[2] = traceColour.rgbRed;
                } else {
                    p[0] = p[1] = p[2] = 255;
                }
            }
        });
    });
}

namespace {

// One TextBlur pass along rows (alongRows) or columns, from src into the image m.
bool TextBlurPass(RasterImage& m, int C, const Snapshot& src, const Region& r, bool alongRows, int threshold,
                  const std::vector<double>& weight)
{
    const int32_t w = m.Width(), h = m.Height();
    const int depth = int(weight.size());
    const bool sel = m.HasSelection();
    auto value = [&](int32_t x, int32_t y, int c) -> int { return src.Row(y)[size_t(x) * C + c]; };
    auto grey = [&](int32_t x, int32_t y) -> int {
        const uint8_t* p = src.Row(y) + size_t(x) * C;
        return C == 1 ? p[0] : (p[2] * 306 + p[1] * 601 + p[0] * 117) >> 10;
    };
    return RunRows(m, r.bottom, r.top, int64_t(r.Width()) * C * depth * 2, [&](int32_t y) {
        uint8_t* out = m.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !m.SelectionContainsFast(x, y)) continue;
            double delta[3] = {0, 0, 0};
            const int32_t pos = alongRows ? x : y;
            const int32_t len = alongRows ? w : h;
            // Steps between e and e + 1 within depth of this pixel.
            for (int32_t e = std::max(pos - depth, 0); e <= std::min(pos + depth - 1, len - 2); ++e) {
                const int32_t ax = alongRows ? e : x, ay = alongRows ? y : e;
                const int32_t bx = alongRows ? e + 1 : x, by = alongRows ? y : e + 1;
                if (std::abs(grey(ax, ay) - grey(bx, by)) < threshold) continue;
                const bool before = pos <= e;
                const int k = before ? e - pos : pos - (e + 1);
                for (int c = 0; c < C; ++c) {
                    const int diff = before ? value(bx, by, c) - value(ax, ay, c) : value(ax, ay, c) - value(bx, by, c);
                    delta[c] += diff * weight[size_t(k)];
                }
            }
            for (int c = 0; c < C; ++c) {
                const double v = value(x, y, c) + delta[c];
                out[size_t(x) * C + c] = Clamp255(int64_t(std::floor(v + 0.5)));
            }
        }
    });
}

}  // namespace

bool TextBlur(RasterImage& img, int threshold, int decay, int maxDepth, bool blurRows, bool blurColumns,
              RasterImage* dest)
{
    if (!img.HasImage()) return NoImage(img, "TextBlur");
    if (decay < 1) return img.Fail("TextBlur: the decay must be 1 or more");
    if (maxDepth < 0 || maxDepth > 64) return img.Fail("TextBlur: the depth must be 0 to 64");
    if (dest && dest != &img) {
        if (!dest->CopyFrom(img, true, true, true)) return img.Fail(dest->LastErrorText());
        if (!TextBlur(*dest, threshold, decay, maxDepth, blurRows, blurColumns, nullptr))
            return img.Fail(dest->LastErrorText());
        return true;
    }
    if (maxDepth == 0 || (!blurRows && !blurColumns)) return true;
    std::vector<double> weight(static_cast<size_t>(maxDepth));
    for (int k = 0; k < maxDepth; ++k) weight[size_t(k)] = 1.0 / (2.0 * std::pow(double(decay), k + 1));
    return Dispatch(img, "TextBlur", true, [&](RasterImage& m, int C) {
        const Region r = RegionOf(m);
        if (r.Empty()) return true;
        for (int pass = 0; pass < 2; ++pass) {
            const bool alongRows = pass == 0;
            if (alongRows ? !blurRows : !blurColumns) continue;
            Snapshot snap;
            const int32_t reach = alongRows ? 0 : maxDepth;
            if (!TakeSnapshot(m, r.bottom - reach, r.top + reach, snap, "TextBlur")) return false;
            if (!TextBlurPass(m, C, snap, r, alongRows, threshold, weight)) return false;
        }
        return true;
    });
}

bool RemoveRedEye(RasterImage& img, float strength)
{
    if (!img.HasImage()) return NoImage(img, "RemoveRedEye");
    const double s = std::isnan(strength) ? 0.0 : std::clamp(double(strength), 0.0, 1.0);  // NaN: no change
    if (IsGrey8(img)) return true;  // no pixel of a grey image is red
    return Dispatch(img, "RemoveRedEye", false, [&](RasterImage& m, int) {
        const Region r = RegionOf(m);
        const bool sel = m.HasSelection();
        return RunRows(m, r.bottom, r.top, int64_t(r.Width()) * 3, [&](int32_t y) {
            uint8_t* out = m.Row(y);
            for (int32_t x = r.left; x < r.right; ++x) {
                if (sel && !m.SelectionContainsFast(x, y)) continue;
                uint8_t* p = out + size_t(x) * 3;
                const int other = std::max(p[0], p[1]);
                if (p[2] > other) p[2] = uint8_t(p[2] - int(s * (p[2] - other)));
            }
        });
    });
}

bool CircleWarp(RasterImage& img, int type, int32_t radius, double amount)
{
    if (!img.HasImage()) return NoImage(img, "CircleWarp");
    if (type < 0 || type > 4) return img.Fail("CircleWarp: unknown warp type");
    if (!std::isfinite(amount)) return img.Fail("CircleWarp: bad amount");
    return Dispatch(img, "CircleWarp", true,
                    [&](RasterImage& m, int C) { return CircleWarpOn(m, C, type, radius, amount); });
}
