// geometry_internal.h: machinery shared by the geometry operations (not part of the kit's API).
//
//   ForRows          parallel row loop with a worker index, progress band and abort check
//   Channels         interleaved 8-bit samples of a picture (index or B,G,R, plus alpha)
//   LoadChannels     picture -> Channels;  StoreChannels  Channels -> picture of any depth
//   Background       the background colour rule and its forms per sample layout
//   MapCoord         a coordinate outside the picture under an overflow rule
//   KernelRadius, KernelWeight, PhaseTable   the interpolation kernels
//   WithSampler      interpolated samples at real positions (rotation, skew, crops)
//   NewLike, Commit  the result image and how it replaces the source or fills dest
#pragma once

#include "kit/geometry.h"
#include "kit/raster_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kitgeo {

// ---- threads ---------------------------------------------------------------------------

// Threads for `rows` rows of about `bytesPerRow` bytes of work each (SetGeometryThreads wins).
int ThreadsFor(int64_t rows, int64_t bytesPerRow);

// body(y, worker) for every y in [0, rows), worker in [0, threads). Rows are handed out in
// contiguous chunks so that a worker's consecutive rows can share cached source rows.
// Progress runs from progressLo to progressHi percent of ctl; the abort flag of ctl is read
// before every row. False when aborted.
bool ForRows(RasterImage& ctl, int32_t rows, int threads, int progressLo, int progressHi,
             const std::function<void(int32_t, int)>& body);

// ---- working samples -------------------------------------------------------------------

enum class Layout {
    Index,   // one byte per pixel: the palette index (or the grey level of an 8-bit grey image)
    Colour,  // B, G, R
};

struct Channels {
    int32_t w = 0, h = 0;
    int ch = 0;          // 1 index, 2 index + alpha, 3 B G R, 4 B G R A
    size_t stride = 0;   // bytes per row
    uint8_t* data = nullptr;
    std::vector<uint8_t> store;

    uint8_t* Row(int32_t y) { return data + size_t(y) * stride; }
    const uint8_t* Row(int32_t y) const { return data + size_t(y) * stride; }
    // Own zeroed storage; false when it cannot be had.
    bool Allocate(int32_t width, int32_t height, int channels);
    // Borrow a 24-bit bitmap's rows (3 channels) without copying.
    void Borrow(const RasterImage& img);
};

int ChannelCount(Layout layout, bool alpha);

// The picture as samples of `layout` (Index: palette index, only for palette images), with its
// alpha plane as the last channel when withAlpha (255 where the image has none). A 24-bit image
// without alpha is borrowed, not copied, unless mayBorrow is false (in-place writers).
// False when memory runs out.
bool LoadChannels(const RasterImage& img, Layout layout, bool withAlpha, Channels& out,
                  bool mayBorrow = true);

// Writes samples into dst, which already has its size, depth and palette: Index samples as
// indices, Colour samples as B,G,R or as the nearest palette entry; the alpha channel, if any,
// into dst's alpha plane (which must exist). Skips the pixel bytes when out borrows dst's rows.
// With prefer, a Colour sample equal to prefer->colour stores prefer->index (the transparent
// index stays itself even when another entry has the same colour).
// False only when memory for the palette caches runs out.
struct Background;
bool StoreChannels(const Channels& c, Layout layout, RasterImage& dst,
                   const Background* prefer = nullptr);

// The layout an interpolating operation works in (G5): Index for the nearest pixel on a palette
// image or for an 8-bit grey image, else Colour.
Layout LayoutFor(const RasterImage& img, int method);

// ---- background ------------------------------------------------------------------------

struct Background {
    RgbQuad colour{};     // B, G, R
    uint8_t alpha = 255;
    int index = 0;        // palette images: the index that stands for the background
};

// G4. passed may be null. Under overflow 3 the alpha is 0 whatever the colour. withIndex false
// skips the palette search for the index (callers that only need the colour).
Background BackgroundFor(const RasterImage& img, const RgbQuad* passed,
                         int overflow = kOverflowBackground, bool withIndex = true);

// Nearest palette entry with a direct-mapped memo of 4096 colours; one per thread. Gives the
// image's own answer (lowest index on ties) for every colour.
class PaletteCache {
public:
    explicit PaletteCache(const RasterImage& img) : m_img(&img), m_keys(kSize, 0xFFFFFFFFu), m_values(kSize) {}
    uint8_t operator()(uint8_t b, uint8_t g, uint8_t r)
    {
        const uint32_t key = uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
        const uint32_t slot = (key * 2654435761u) >> 20;  // 12 bits
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = m_img->NearestPaletteIndexUncached(RgbQuad{b, g, r, 0});
        }
        return m_values[slot];
    }

private:
    static constexpr size_t kSize = 4096;
    const RasterImage* m_img;
    std::vector<uint32_t> m_keys;
    std::vector<uint8_t> m_values;
};

// The background as one sample of the layout (ch bytes).
void BackgroundSample(const Background& bg, Layout layout, int ch, uint8_t out[4]);

// ---- coordinates -----------------------------------------------------------------------

// A coordinate i of an axis of n pixels under the overflow rule (G3): the pixel to read, or -1
// for the background.
inline int32_t MapCoord(int64_t i, int32_t n, int overflow)
{
    if (i >= 0 && i < n) return int32_t(i);
    switch (overflow) {
    case kOverflowWrap: {
        int64_t m = i % n;
        return int32_t(m < 0 ? m + n : m);
    }
    case kOverflowRepeat:
        return i < 0 ? 0 : n - 1;
    case kOverflowMirror: {
        const int64_t period = int64_t(2) * n;
        int64_t m = i % period;
        if (m < 0) m += period;
        return int32_t(m < n ? m : period - 1 - m);
    }
    default:
        return -1;
    }
}

// Positions far outside the picture are pulled in to a range where floor() and the integer
// arithmetic stay defined (NaN counts as far outside); the result is the same as for the
// original position except under the periodic rules (wrap, mirror), where a position a billion
// pixels away means nothing anyway.
inline double ClampPosition(double v)
{
    constexpr double kFar = 1073741824.0;  // 2^30
    if (!(v >= -kFar)) return -kFar;
    if (!(v <= kFar)) return kFar;
    return v;
}

// ---- kernels ---------------------------------------------------------------------------

bool KnownMethod(int method);
// Half-width of the kernel's support in pixels (nearest: 0).
int KernelRadius(int method);
// The kernel at distance d >= 0.
double KernelWeight(int method, double d);

// Sub-pixel phases of the point sampler: positions are rounded to 1/256 pixel.
constexpr int kPhases = 256;

// Weights of the 2R taps x0 - R + 1 .. x0 + R for each phase p (fraction p / 256 beyond x0),
// in units of 1/16384 summing to exactly 16384 (the rounding remainder goes to the largest
// weight, so a flat area stays exactly flat); row p starts at p * 2R. Built once per method.
constexpr int kTableBits = 14;
const int16_t* PhaseTable(int method);
// The same weights arranged for 16-bit multiply-add over pairs of pixels: per phase,
// for each pair of taps (2q, 2q + 1), eight values w2q, w2q+1 repeated four times.
const int16_t* PhasePairTable(int method);

// ---- point sampling --------------------------------------------------------------------

// floor() for |v| < 2^62 without a library call (baseline x86-64 has no rounding instruction).
inline int64_t FloorToInt(double v)
{
    const int64_t t = int64_t(v);  // toward zero
    return t - (double(t) > v ? 1 : 0);
}

// Splits a position into its integer part and a phase 0..255: n = floor(v * 256 + 0.5),
// i = n >> 8 (toward minus infinity), phase = n & 255; positions are rounded to 1/256 pixel.
// Every sampler splits the absolute position with this formula, so the same position always
// gives the same taps and weights.
inline void SplitPosition(double v, int64_t& i, int& phase)
{
    const int64_t n = FloorToInt(v * kPhases + 0.5);
    i = n >> 8;
    phase = int(n & (kPhases - 1));
}

// The pixel under a position for the nearest-pixel rule: floor(v + 0.5).
inline int64_t NearestIndex(double v)
{
    return FloorToInt(v + 0.5);
}

// One sample of a Channels picture at a real position (clamped by ClampPosition first), under
// the overflow rule, with the background sample bg. Each returns true when a tap with a
// non-zero weight lay inside the picture (false: pure background under overflow 2 or 3).
//  1. Nearest: the pixel floor(v + 0.5) on each axis (a point on a boundary between two
//     pixels takes the right or upper one).
//  2. Bilinear: phases px, py of 1/256; value = ((a(256-px) + b px)(256-py) + (c(256-px) +
//     d px) py + 32768) >> 16, a..d the taps (x0,y0), (x0+1,y0), (x0,y0+1), (x0+1,y0+1).
//  3. Other kernels: 2R taps per axis from PhaseTable. Per tap row j the exact integer sum
//     r_j = sum of wx_i x sample; then, in single precision and in the order j = 0, 1, ...,
//     acc = acc + float(wy_j) x float(r_j) from acc = 0; the value is acc x 2^-28 + 0.5,
//     clamped to 0..255 and truncated. The SSE2 path for 3 and 4 channels does exactly these
//     operations lane by lane, so both paths give the same bytes.
struct SampleSource {
    const uint8_t* data;
    size_t stride;
    int32_t w, h;
    int ch;
    int overflow;
    bool bgRule;   // overflow 2, 3 or unknown: outside is the background
    const uint8_t* bg;
    int64_t ox = 0, oy = 0;  // picture coordinates of src's pixel (0, 0) (a patch of a picture)

    SampleSource(const Channels& c, int ovf, const uint8_t* background)
        : data(c.data), stride(c.stride), w(c.w), h(c.h), ch(c.ch), overflow(ovf),
          bgRule(ovf != kOverflowWrap && ovf != kOverflowRepeat && ovf != kOverflowMirror),
          bg(background)
    {
    }
    const uint8_t* Row(int32_t y) const { return data + size_t(y) * stride; }
    const uint8_t* Tap(int64_t x, int64_t y) const
    {
        const int32_t mx = MapCoord(x, w, overflow);
        const int32_t my = MapCoord(y, h, overflow);
        if (mx < 0 || my < 0) return bg;
        return Row(my) + size_t(mx) * size_t(ch);
    }
};

template <int CH>
inline bool SampleNearest(const SampleSource& s, double x, double y, uint8_t* out)
{
    x = ClampPosition(x);
    y = ClampPosition(y);
    const uint8_t* p = s.Tap(NearestIndex(x) - s.ox, NearestIndex(y) - s.oy);
    std::memcpy(out, p, CH);
    return !(s.bgRule && p == s.bg);
}

template <int CH>
inline bool SampleBilinear(const SampleSource& s, double x, double y, uint8_t* out)
{
    int64_t x0, y0;
    int px, py;
    SplitPosition(ClampPosition(x), x0, px);
    SplitPosition(ClampPosition(y), y0, py);
    x0 -= s.ox;
    y0 -= s.oy;
    const uint8_t *a, *b, *c, *d;
    bool inside;
    if (s.bgRule && (x0 + 2 <= 0 || y0 + 2 <= 0 || x0 >= s.w || y0 >= s.h)) {
        std::memcpy(out, s.bg, CH);  // all four taps are background; the weights sum to 65536
        return false;
    }
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < s.w && y0 + 1 < s.h) {
        a = s.Row(int32_t(y0)) + size_t(x0) * CH;
        b = a + CH;
        c = a + s.stride;
        d = c + CH;
        inside = true;
    } else {
        a = s.Tap(x0, y0);
        b = s.Tap(x0 + 1, y0);
        c = s.Tap(x0, y0 + 1);
        d = s.Tap(x0 + 1, y0 + 1);
        // A tap counts when its weight is not zero; a's weight never is.
        inside = !s.bgRule || a != s.bg || (px && b != s.bg) || (py && c != s.bg) ||
                 (px && py && d != s.bg);
    }
    const uint32_t qx = uint32_t(kPhases - px), qy = uint32_t(kPhases - py);
    const uint32_t ux = uint32_t(px), uy = uint32_t(py);
    for (int k = 0; k < CH; ++k) {
        const uint32_t lo = a[k] * qx + b[k] * ux;
        const uint32_t hi = c[k] * qx + d[k] * ux;
        out[k] = uint8_t((lo * qy + hi * uy + 32768u) >> 16);
    }
    return inside;
}

template <int CH>
inline void StoreKernelResult(const float* acc, uint8_t* out)
{
    constexpr float kScale = 1.0f / float(int64_t(1) << (2 * kTableBits));
    for (int k = 0; k < CH; ++k) {
        float v = acc[k] * kScale + 0.5f;
        v = v > 0.0f ? v : 0.0f;      // as maxps
        v = v < 255.0f ? v : 255.0f;  // as minps
        out[k] = uint8_t(int32_t(v));
    }
}

template <int CH, int TAPS>
inline bool SampleKernel(const SampleSource& s, const int16_t* table, const int16_t* pairs,
                         double x, double y, uint8_t* out)
{
    constexpr int R = TAPS / 2;
    int64_t x0, y0;
    int px, py;
    SplitPosition(ClampPosition(x), x0, px);
    SplitPosition(ClampPosition(y), y0, py);
    x0 -= s.ox;
    y0 -= s.oy;
    const int16_t* wx = table + size_t(px) * TAPS;
    const int16_t* wy = table + size_t(py) * TAPS;
    const int64_t xs = x0 - R + 1;
    const int64_t ys = y0 - R + 1;
    if (s.bgRule && (xs + TAPS <= 0 || ys + TAPS <= 0 || xs >= s.w || ys >= s.h)) {
        // Every tap is background and the weights of each axis sum to one: the result is the
        // background itself (the float sum below would round back to it as well).
        std::memcpy(out, s.bg, CH);
        return false;
    }
    if (xs >= 0 && ys >= 0 && xs + TAPS <= s.w && ys + TAPS <= s.h) {
        const uint8_t* row = s.Row(int32_t(ys)) + size_t(xs) * CH;
#if defined(__SSE2__)
        // Pairs of pixels are read 8 bytes at a time; with 3-byte pixels that reaches 2 bytes
        // past the second pixel, which is inside the bitmap unless this is the top stored row
        // and the window ends at the row's last byte.
        if constexpr (CH == 3 || CH == 4) {
            const bool safe = CH == 4 || ys + TAPS < s.h ||
                              size_t(xs + TAPS) * CH + 2 <= s.stride;
            if (safe) {
                const int16_t* wp = pairs + size_t(px) * (TAPS / 2) * 8;
                const __m128i zero = _mm_setzero_si128();
                __m128 acc = _mm_setzero_ps();
                for (int j = 0; j < TAPS; ++j, row += s.stride) {
                    __m128i rs = _mm_setzero_si128();
                    for (int q = 0; q < TAPS / 2; ++q) {
                        // Two pixels -> 16-bit b0 b1 g0 g1 r0 r1 (a0 a1 or unused bytes).
                        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 2 * CH * q));
                        const __m128i mixed = _mm_unpacklo_epi8(two, _mm_srli_epi64(two, 8 * CH));
                        const __m128i words = _mm_unpacklo_epi8(mixed, zero);
                        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wp + 8 * q));
                        rs = _mm_add_epi32(rs, _mm_madd_epi16(words, w));
                    }
                    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(float(wy[j])), _mm_cvtepi32_ps(rs)));
                }
                constexpr float kScale = 1.0f / float(int64_t(1) << (2 * kTableBits));
                __m128 v = _mm_add_ps(_mm_mul_ps(acc, _mm_set1_ps(kScale)), _mm_set1_ps(0.5f));
                v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
                const __m128i i32 = _mm_cvttps_epi32(v);
                const __m128i i8 = _mm_packus_epi16(_mm_packs_epi32(i32, zero), zero);
                const int32_t packed = _mm_cvtsi128_si32(i8);
                std::memcpy(out, &packed, CH);
                return true;
            }
        }
#endif
        (void)pairs;
        float acc[CH] = {};
        for (int j = 0; j < TAPS; ++j, row += s.stride) {
            int32_t rs[CH] = {};
            for (int i = 0; i < TAPS; ++i)
                for (int k = 0; k < CH; ++k) rs[k] += int32_t(wx[i]) * row[i * CH + k];
            for (int k = 0; k < CH; ++k) acc[k] = acc[k] + float(wy[j]) * float(rs[k]);
        }
        StoreKernelResult<CH>(acc, out);
        return true;
    }
    bool inside = !s.bgRule;
    float acc[CH] = {};
    for (int j = 0; j < TAPS; ++j) {
        int32_t rs[CH] = {};
        for (int i = 0; i < TAPS; ++i) {
            const uint8_t* p = s.Tap(xs + i, ys + j);
            if (p != s.bg && wx[i] != 0 && wy[j] != 0) inside = true;
            for (int k = 0; k < CH; ++k) rs[k] += int32_t(wx[i]) * p[k];
        }
        for (int k = 0; k < CH; ++k) acc[k] = acc[k] + float(wy[j]) * float(rs[k]);
    }
    StoreKernelResult<CH>(acc, out);
    return inside;
}

// Bilinear sample for any channel count (one switch per call; fine outside the hottest loops).
inline bool SampleBilinearAny(const SampleSource& s, double x, double y, uint8_t* out)
{
    switch (s.ch) {
    case 1: return SampleBilinear<1>(s, x, y, out);
    case 2: return SampleBilinear<2>(s, x, y, out);
    case 3: return SampleBilinear<3>(s, x, y, out);
    default: return SampleBilinear<4>(s, x, y, out);
    }
}

// A straight line of sample positions: pixel X of the line samples
// (ax + (X - x0) * bx, ay + (X - x0) * by), each coordinate computed in that order.
struct Line {
    double ax, ay, x0, bx, by;
};

// Bilinear samples of a 3-channel source along a line: pixel X of out (3 bytes each) is
// SampleBilinear<3> at the line's position X, byte for byte. Where the processor has 256-bit
// vectors, four positions are formed at once (the same double operations in the same order)
// and the pixels whose four taps lie inside are blended with 16- and 32-bit vector
// arithmetic (the same integers); the rest take SampleBilinear<3> itself.
void BilinearLine3(const SampleSource& s, const Line& l, int32_t n, uint8_t* out);

// Calls fn(sample, sampleLine) with two function objects specialised for the method and the
// channel count: sample(x, y, out) -> bool for one position, and sampleLine(line, n, out) that
// fills n pixels of out (ch bytes each) along a Line. The line loop works on a private copy of
// the source description, so writing the output does not make the compiler reload it.
template <typename Fn>
inline void WithSampler(const SampleSource& source, int method, Fn&& fn)
{
    const int16_t* table = PhaseTable(method);
    const int16_t* pairs = PhasePairTable(method);
    auto byCh = [&](auto chTag) {
        constexpr int CH = decltype(chTag)::value;
        auto run = [&](auto one) {
            auto line = [&](const Line& l, int32_t n, uint8_t* out) {
                if constexpr (CH == 3) {
                    if (method == kInterpBilinear) {
                        BilinearLine3(source, l, n, out);
                        return;
                    }
                }
                const SampleSource s = source;
                const Line k = l;
                for (int32_t X = 0; X < n; ++X, out += CH) {
                    const double t = double(X) - k.x0;
                    one(s, k.ax + t * k.bx, k.ay + t * k.by, out);
                }
            };
            fn([&](double x, double y, uint8_t* o) { return one(source, x, y, o); }, line);
        };
        switch (method) {
        case kInterpNearest:
            run([](const SampleSource& s, double x, double y, uint8_t* o) { return SampleNearest<CH>(s, x, y, o); });
            break;
        case kInterpBilinear:
            run([](const SampleSource& s, double x, double y, uint8_t* o) { return SampleBilinear<CH>(s, x, y, o); });
            break;
        case kInterpHermite:
            run([table, pairs](const SampleSource& s, double x, double y, uint8_t* o) { return SampleKernel<CH, 2>(s, table, pairs, x, y, o); });
            break;
        case kInterpLanczos:
            run([table, pairs](const SampleSource& s, double x, double y, uint8_t* o) { return SampleKernel<CH, 6>(s, table, pairs, x, y, o); });
            break;
        default:
            run([table, pairs](const SampleSource& s, double x, double y, uint8_t* o) { return SampleKernel<CH, 4>(s, table, pairs, x, y, o); });
            break;
        }
    };
    switch (source.ch) {
    case 1: byCh(std::integral_constant<int, 1>{}); break;
    case 2: byCh(std::integral_constant<int, 2>{}); break;
    case 3: byCh(std::integral_constant<int, 3>{}); break;
    default: byCh(std::integral_constant<int, 4>{}); break;
    }
}

// ---- result images ---------------------------------------------------------------------

// A new image of width x height at bpp with src's palette (paletted depths), its record (for
// the resolution written into the header) and no planes. False with a text in out on failure.
bool NewLike(const RasterImage& src, int32_t width, int32_t height, int bpp, RasterImage& out);

// Hands the finished result over (G7). In place: img takes the bitmap, the planes and the
// selection box of result and keeps its record and frames. Otherwise dest gets result whole,
// with img's record (and result's selection box).
bool Commit(RasterImage& img, RasterImage& result, RasterImage* dest);

// Selection plane of `result` from a per-pixel source map: sel(x, y) = src selection at
// the position given by map (x, y) -> (sx, sy), 0 where the map returns false.
// Leaves no plane when img has none.
bool ResultSelection(const RasterImage& img, RasterImage& result,
                     const std::function<bool(int32_t, int32_t, int32_t&, int32_t&)>& map);

}  // namespace kitgeo
