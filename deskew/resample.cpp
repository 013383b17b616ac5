// resample.cpp: bilinear shrinking and point sampling of page pictures.
//
//   ResampleRgb24, ResampleToGrey, ShrinkBilevelPointSampled
#include "deskew/resample.h"

#include "deskew/row_ranges.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dorvane {

namespace {

struct AxisPlan {
    std::vector<int32_t> i0, i1;
    std::vector<uint32_t> w1;  // weight of i1, 0..256 (note 1)
};

AxisPlan PlanAxis(int32_t srcLen, int32_t dstLen)
{
    AxisPlan p;
    p.i0.resize(size_t(dstLen));
    p.i1.resize(size_t(dstLen));
    p.w1.resize(size_t(dstLen));
    const double ratio = double(srcLen) / double(dstLen);
    for (int32_t x = 0; x < dstLen; ++x) {
        double sx = (double(x) + 0.5) * ratio - 0.5;
        sx = std::clamp(sx, 0.0, double(srcLen - 1));
        const int32_t a = int32_t(std::floor(sx));
        const int32_t b = std::min(a + 1, srcLen - 1);
        const uint32_t w = uint32_t(std::lround((sx - double(a)) * 256.0));
        p.i0[size_t(x)] = a;
        p.i1[size_t(x)] = b;
        p.w1[size_t(x)] = std::min<uint32_t>(w, 256);
    }
    return p;
}

inline uint8_t Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t wx, uint32_t wy)
{
    const uint32_t top = a * (256 - wx) + b * wx;
    const uint32_t bottom = c * (256 - wx) + d * wx;
    return uint8_t((top * (256 - wy) + bottom * wy + 32768) >> 16);
}

// Note 5: per target column of a bilevel page, where its two source bits lie and the horizontal
// blend of each pair of them, so that a target costs two bit pairs and two lookups.
struct BitPairColumns {
    std::vector<int32_t> byte0, byte1;  // bytes of the source columns i0 and i1
    std::vector<uint8_t> shift0, shift1;
    std::vector<uint32_t> across;       // 4 per column: the blend of bits (i0, i1) = 00, 01, 10, 11
    // Note 6: runs of eight targets (from column 0) whose source columns are neighbours and lie
    // in the eight source bytes from windowByte on: the bits they read (windowMask) and, per
    // target, the shift that brings its pair to the lowest two bits of the window.
    std::vector<int32_t> windowByte;    // per run; -1: the run takes the bytes one by one
    std::vector<uint64_t> windowMask;
    std::vector<uint8_t> pairShift;     // per target
};

BitPairColumns PlanBitPairs(const Picture& page, int32_t w)
{
    BitPairColumns c;
    if (!page.IsBilevel() || w < 1 || page.width < 1) return c;
    const AxisPlan px = PlanAxis(page.width, w);
    const size_t n = px.i0.size();
    c.byte0.resize(n), c.byte1.resize(n), c.shift0.resize(n), c.shift1.resize(n), c.across.resize(4 * n);
    for (size_t x = 0; x < n; ++x) {
        const int32_t a = px.i0[x], b = px.i1[x];
        const uint32_t wx = px.w1[x];
        c.byte0[x] = a >> 3, c.byte1[x] = b >> 3;
        c.shift0[x] = uint8_t(7 - (a & 7)), c.shift1[x] = uint8_t(7 - (b & 7));
        for (uint32_t k = 0; k < 4; ++k) c.across[4 * x + k] = (k >> 1) * (256 - wx) + (k & 1) * wx;
    }
    const int32_t rowBytes = (page.width + 7) / 8;
    const size_t runs = n / 8;
    c.windowByte.assign(runs, -1), c.windowMask.assign(runs, 0), c.pairShift.assign(n, 0);
    for (size_t run = 0; run < runs; ++run) {
        const int32_t lo = px.i0[8 * run] >> 3;
        bool fits = lo + 8 <= rowBytes;
        uint64_t mask = 0;
        for (size_t x = 8 * run; fits && x < 8 * run + 8; ++x) {
            const int32_t at = px.i0[x] - 8 * lo;  // bit of column i0 from the window's top
            fits = px.i1[x] == px.i0[x] + 1 && at >= 0 && at + 1 <= 63;
            if (fits) {
                c.pairShift[x] = uint8_t(62 - at);
                mask |= uint64_t(3) << (62 - at);
            }
        }
        if (fits) c.windowByte[run] = lo, c.windowMask[run] = mask;
    }
    return c;
}

// Targets x0 .. x1 - 1 of one row from source rows s0 and s1 into d[0 .. x1 - x0 - 1]. The plan is read through
// plain pointers held in registers (a byte store could otherwise alias the plan's vectors).
void BitPairBlends(const uint8_t* s0, const uint8_t* s1, const BitPairColumns& c, int32_t x0, int32_t x1, uint32_t wy,
                   uint8_t* d)
{
    const int32_t* byte0 = c.byte0.data();
    const int32_t* byte1 = c.byte1.data();
    const uint8_t* shift0 = c.shift0.data();
    const uint8_t* shift1 = c.shift1.data();
    const uint32_t* across = c.across.data();
    const uint32_t wy0 = 256 - wy;
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t b0 = byte0[x], b1 = byte1[x];
        const unsigned h0 = shift0[x], h1 = shift1[x];
        const uint32_t* blend = across + 4 * size_t(x);
        const uint32_t top = blend[(((s0[b0] >> h0) & 1u) << 1) | ((s0[b1] >> h1) & 1u)];
        const uint32_t bottom = blend[(((s1[b0] >> h0) & 1u) << 1) | ((s1[b1] >> h1) & 1u)];
        d[x - x0] = uint8_t((255u * (top * wy0 + bottom * wy) + 32768) >> 16);
    }
}

// Note 6, a run of eight whose bits are mixed: target k of the run takes the bit pairs of words
// w0 and w1 at shift[k] and the weight wx[k] of its second column. The plain loop and, on x86,
// an AVX2 copy (note 7): the same integers, eight targets side by side.
void MixedRunPlain(uint64_t w0, uint64_t w1, const uint8_t* shift, const uint32_t* across, const uint32_t*, uint32_t wy,
                   uint8_t* d)
{
    const uint32_t wy0 = 256 - wy;
    uint8_t v[8];
    for (int k = 0; k < 8; ++k) {
        const uint32_t top = across[4 * k + ((w0 >> shift[k]) & 3u)];
        const uint32_t bottom = across[4 * k + ((w1 >> shift[k]) & 3u)];
        v[k] = uint8_t((255u * (top * wy0 + bottom * wy) + 32768) >> 16);
    }
    std::memcpy(d, v, 8);
}

#if defined(__x86_64__) || defined(__i386__)
// The eight bit pairs of a word, one per 32-bit lane, from its shifts lo (targets 0-3) and hi (4-7).
__attribute__((target("avx2"))) inline __m256i PairsAvx2(uint64_t w, __m256i lo, __m256i hi)
{
    const __m256i word = _mm256_set1_epi64x(int64_t(w)), low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_srlv_epi64(word, lo), low);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_srlv_epi64(word, hi), low);
    return _mm256_and_si256(_mm256_blend_epi32(a, b, 0xF0), _mm256_set1_epi32(3));
}
// T = p (256 - wx) + q wx of note 5 from pairs pq: each bit keeps or clears its weight.
__attribute__((target("avx2"))) inline __m256i AcrossAvx2(__m256i pairs, __m256i wx)
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i p = _mm256_cmpgt_epi32(pairs, one), q = _mm256_cmpeq_epi32(_mm256_and_si256(pairs, one), one);
    return _mm256_add_epi32(_mm256_and_si256(p, _mm256_sub_epi32(_mm256_set1_epi32(256), wx)), _mm256_and_si256(q, wx));
}
__attribute__((target("avx2"))) void MixedRunAvx2(uint64_t w0, uint64_t w1, const uint8_t* shift, const uint32_t*,
                                                  const uint32_t* wx, uint32_t wy, uint8_t* d)
{
    uint32_t s03, s47;
    std::memcpy(&s03, shift, 4), std::memcpy(&s47, shift + 4, 4);
    const __m256i lo = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(s03))), hi = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(s47)));
    const __m256i weight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx));
    const __m256i top = AcrossAvx2(PairsAvx2(w0, lo, hi), weight), bottom = AcrossAvx2(PairsAvx2(w1, lo, hi), weight);
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(top, _mm256_set1_epi32(int32_t(256 - wy))),
                                         _mm256_mullo_epi32(bottom, _mm256_set1_epi32(int32_t(wy))));
    const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(sum, _mm256_set1_epi32(255)), _mm256_set1_epi32(32768)), 16);
    const __m128i v16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v16, v16));
}
#else
void MixedRunAvx2(uint64_t w0, uint64_t w1, const uint8_t* shift, const uint32_t* across, const uint32_t* wx,
                  uint32_t wy, uint8_t* d)
{
    MixedRunPlain(w0, w1, shift, across, wx, wy, d);
}
#endif

void CheckTarget(const Picture& page, int32_t w, int32_t h)
{
    if (page.format == PixelFormat::None) throw PictureError("resample: no picture");
    if (w < 0 || h < 0) throw PictureError("resample: negative size");
    if (uint64_t(w) * uint64_t(h) > kMaxPicturePixels) throw PictureError("resample: too large");
}

// Calls row(y, s0, s1, wy, px) for every target row: its two source rows, the weight of the
// second and the plan of the columns (note 1).
template <class RowFn>
void BilinearRows(const Picture& page, int32_t w, int32_t h, RowFn&& row)
{
    if (w == 0 || h == 0 || page.width < 1 || page.height < 1) return;
    const AxisPlan px = PlanAxis(page.width, w);
    const AxisPlan py = PlanAxis(page.height, h);
    ForRows(h, [&](int64_t r0, int64_t r1) {
        for (int32_t y = int32_t(r0); y < int32_t(r1); ++y)
            row(y, page.Row(py.i0[size_t(y)]), page.Row(py.i1[size_t(y)]), py.w1[size_t(y)], px);
    });
}

// Calls emit(x, y, r, g, b) for every target pixel (note 1, note 2).
template <class Emit>
void Bilinear(const Picture& page, int32_t w, int32_t h, Emit&& emit)
{
    const BitPairColumns cols = PlanBitPairs(page, w);
    BilinearRows(page, w, h, [&](int32_t y, const uint8_t* s0, const uint8_t* s1, uint32_t wy, const AxisPlan& px) {
        if (page.IsBilevel()) {
            uint8_t grey[256];
            for (int32_t x0 = 0; x0 < w; x0 += 256) {
                const int32_t x1 = std::min(w, x0 + 256);
                BitPairBlends(s0, s1, cols, x0, x1, wy, grey);
                for (int32_t x = x0; x < x1; ++x) emit(x, y, grey[x - x0], grey[x - x0], grey[x - x0]);
            }
        } else if (page.IsGrey8()) {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t a = px.i0[size_t(x)], b = px.i1[size_t(x)];
                const uint8_t v = Blend(s0[a], s0[b], s1[a], s1[b], px.w1[size_t(x)], wy);
                emit(x, y, v, v, v);
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t a = px.i0[size_t(x)] * 3, b = px.i1[size_t(x)] * 3;
                const uint32_t wx = px.w1[size_t(x)];
                const uint8_t bl = Blend(s0[a], s0[b], s1[a], s1[b], wx, wy);
                const uint8_t gr = Blend(s0[a + 1], s0[b + 1], s1[a + 1], s1[b + 1], wx, wy);
                const uint8_t rd = Blend(s0[a + 2], s0[b + 2], s1[a + 2], s1[b + 2], wx, wy);
                emit(x, y, rd, gr, bl);
            }
        }
    });
}

}  // namespace

Picture ResampleRgb24(const Picture& page, int32_t w, int32_t h)
{
    CheckTarget(page, w, h);
    Picture out = MakeRgb24(w, h);
    out.CopyAttributes(page);
    Bilinear(page, w, h, [&](int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* d = out.Row(y) + size_t(x) * 3;
        d[0] = b;
        d[1] = g;
        d[2] = r;
    });
    return out;
}

GreyRaster ResampleToGrey(const Picture& page, int32_t w, int32_t h)
{
    CheckTarget(page, w, h);
    GreyRaster out;
    out.width = w;
    out.height = h;
    out.cells.assign(size_t(w) * size_t(h), 0);
    if (page.IsBilevel()) {
        // Note 4: grey v from v, v, v is v; eight targets whose source bytes are all white in both
        // rows are 255 without the blend. Note 5: the other targets from their bit pairs.
        const BitPairColumns cols = PlanBitPairs(page, w);
        const auto mixedRun = kitops::HasAvx2() ? MixedRunAvx2 : MixedRunPlain;
        BilinearRows(page, w, h, [&](int32_t y, const uint8_t* s0, const uint8_t* s1, uint32_t wy, const AxisPlan& px) {
            uint8_t* d = out.Row(y);
            for (int32_t x = 0; x < w;) {
                if (x + 8 <= w && cols.windowByte[size_t(x / 8)] >= 0) {
                    // Note 6.
                    const size_t run = size_t(x / 8);
                    const uint64_t w0 = PixelWord(s0 + cols.windowByte[run]), w1 = PixelWord(s1 + cols.windowByte[run]);
                    const uint64_t mask = cols.windowMask[run];
                    if ((w0 & w1 & mask) == mask) {
                        std::memset(d + x, 255, 8);
                    } else if (((w0 | w1) & mask) == 0) {
                        std::memset(d + x, 0, 8);
                    } else {
                        mixedRun(w0, w1, cols.pairShift.data() + x, cols.across.data() + 4 * size_t(x), px.w1.data() + x, wy, d + x);
                    }
                    x += 8;
                    continue;
                }
                if (x + 8 <= w) {
                    const int32_t lo = px.i0[size_t(x)] >> 3, hi = px.i1[size_t(x) + 7] >> 3;
                    uint8_t all = 0xFF;
                    for (int32_t b = lo; b <= hi; ++b) all &= uint8_t(s0[b] & s1[b]);
                    if (all == 0xFF) {
                        std::memset(d + x, 255, 8);
                        x += 8;
                        continue;
                    }
                    BitPairBlends(s0, s1, cols, x, x + 8, wy, d + x);
                    x += 8;
                    continue;
                }
                BitPairBlends(s0, s1, cols, x, w, wy, d + x);
                break;
            }
        });
        return out;
    }
    if (page.IsGrey8()) {
        // Each channel of a grey pixel blends alike, and the grey of (v, v, v) is v.
        BilinearRows(page, w, h, [&](int32_t y, const uint8_t* s0, const uint8_t* s1, uint32_t wy, const AxisPlan& px) {
            uint8_t* d = out.Row(y);
            const int32_t* i0 = px.i0.data();
            const int32_t* i1 = px.i1.data();
            const uint32_t* w1 = px.w1.data();
            for (int32_t x = 0; x < w; ++x) d[x] = Blend(s0[i0[x]], s0[i1[x]], s1[i0[x]], s1[i1[x]], w1[x], wy);
        });
        return out;
    }
    Bilinear(page, w, h, [&](int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t bgr[3] = {b, g, r};
        out.Row(y)[x] = GreyOfBgr(bgr);  // note 3
    });
    return out;
}

Picture ShrinkBilevelPointSampled(const Picture& page, int32_t w, int32_t h)
{
    if (!page.IsBilevel()) throw PictureError("point sampling: the picture is not bilevel");
    CheckTarget(page, w, h);
    Picture out = MakeBilevel(w, h);
    out.CopyAttributes(page);
    if (w == 0 || h == 0) return out;
    const double rx = double(page.width) / double(w);
    const double ry = double(page.height) / double(h);
    std::vector<int32_t> sx(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) sx[size_t(x)] = std::min(int32_t(std::trunc(double(x) * rx)), page.width - 1);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t syy = std::min(int32_t(std::trunc(double(y) * ry)), page.height - 1);
        const uint8_t* s = page.Row(syy);
        uint8_t* d = out.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t a = sx[size_t(x)];
            if ((s[a >> 3] >> (7 - (a & 7))) & 1) d[x >> 3] |= uint8_t(0x80u >> (x & 7));
        }
    }
    return out;
}

}  // namespace dorvane
