// geometry_support.cpp: the machinery of geometry_internal.h.
//
//   SetGeometryThreads, ThreadsFor, ForRows
//   Channels, LoadChannels, StoreChannels, LayoutFor
//   BackgroundFor, BackgroundSample
//   KernelRadius, KernelWeight, PhaseTable
//   NewLike, Commit, ResultSelection
#include "kit/geometry_internal.h"

#include "kit/row_ops.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <numeric>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Forced thread count for the geometry operations, shared by all threads. 0 lets ThreadsFor choose
// by the amount of work. It is read and written relaxed because it is a lone setting that orders
// no other data.
std::atomic<int> g_threads{0};

}  // namespace

// Negative counts are stored as 0, which hands the choice back to RowThreadCount.
void SetGeometryThreads(int threads)
{
    g_threads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

namespace kitgeo {

// ---- threads ---------------------------------------------------------------------------

int ThreadsFor(int64_t rows, int64_t bytesPerRow)
{
    const int forced = g_threads.load(std::memory_order_relaxed);
    // A forced count is first cut to the row count (at least 1) and then capped, so 8 forced
    // threads on 3 rows ask for 3.
    if (forced > 0) return kitops::CapThreads(int(std::max<int64_t>(1, std::min<int64_t>(forced, rows))));
    return kitops::RowThreadCount(rows, bytesPerRow);
}

bool ForRows(RasterImage& ctl, int32_t rows, int threads, int progressLo, int progressHi,
             const std::function<void(int32_t, int)>& body)
{
    // With no rows nothing runs, but the result still reports an abort that is already set.
    if (rows <= 0) return !ctl.Aborted();
    // span may be zero, as in the private loops below that pass 0, 0; every progress report is
    // then progressLo.
    const int64_t span = progressHi - progressLo;
    if (threads <= 1) {
        for (int32_t y = 0; y < rows; ++y) {
            if (ctl.Aborted()) return false;
            body(y, 0);
            // Progress after row y is progressLo + (y + 1) * span / rows in 64 bits. For example,
            // lo 10, hi 50 and 200 rows give 10 + 100 * 40 / 200 = 30 after row 99.
            kitops::RaiseProgress(ctl, int32_t(progressLo + (int64_t(y) + 1) * span / rows));
        }
        return true;
    }
    // A few chunks per thread: long enough runs for the row caches, short enough to balance.
    const int32_t chunk = int32_t(std::clamp<int64_t>(rows / (int64_t(threads) * 4), 1, 1 << 20));
    // next is the first row of the next unclaimed chunk, and each fetch_add claims chunk rows. For
    // example, 1000 rows on 4 threads give chunk 1000 / 16 = 62, so claims start at 0, 62, 124 and
    // so on, and end cuts the last one at 1000.
    std::atomic<int32_t> next{0};
    // done counts rows finished by all workers together, so progress follows rows completed and
    // not the row index reached.
    std::atomic<int64_t> done{0};
    // Set by the first worker that sees the abort flag; the others check it before ctl and stop at
    // their next row.
    std::atomic<bool> stopped{false};
    auto worker = [&](int index) {
        for (;;) {
            const int32_t start = next.fetch_add(chunk, std::memory_order_relaxed);
            // The claims keep advancing next past rows; a claim that starts there is empty and
            // ends the worker.
            if (start >= rows) return;
            const int32_t end = int32_t(std::min<int64_t>(int64_t(start) + chunk, rows));
            for (int32_t y = start; y < end; ++y) {
                if (stopped.load(std::memory_order_relaxed) || ctl.Aborted()) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                body(y, index);
                const int64_t d = done.fetch_add(1, std::memory_order_relaxed) + 1;
                kitops::RaiseProgress(ctl, int32_t(progressLo + d * span / rows));
            }
        }
    };
    // Each worker gets its own index, which body receives to pick per-worker state such as a
    // PaletteCache.
    kitops::RunOnThreads(threads, worker);
    // False when any worker stopped on the abort flag; the rows it had not reached are left
    // unprocessed.
    return !stopped.load();
}

// ---- bilinear lines ----------------------------------------------------------------------

namespace {

// The scalar form: pixels from..to-1 of a line through SampleBilinear<3>, each written at out + X
// * 3, so a partial range lands at its own place in the whole line's output.
void BilinearLine3Plain(const SampleSource& s, const Line& k, int32_t from, int32_t to, uint8_t* out)
{
    for (int32_t X = from; X < to; ++X) {
        const double t = double(X) - k.x0;
        SampleBilinear<3>(s, k.ax + t * k.bx, k.ay + t * k.by, out + size_t(X) * 3);
    }
}

#if defined(__x86_64__)
// Four positions at a time. A position is split as SplitPosition does (floor(v * 256 + 0.5)),
// and a pixel whose taps (x0, y0) .. (x0 + 1, y0 + 1) all lie inside is blended as
// SampleBilinear<3> blends: per channel lo = a qx + b px and hi = c qx + d px (16-bit
// multiply-add of the interleaved taps), then (lo qy + hi py + 32768) >> 16 in 32 bits.
// ClampPosition changes no position that lands inside, so it is left out there.
__attribute__((target("avx2"))) void BilinearLine3Avx2(const SampleSource& s, const Line& k, int32_t n,
                                                       uint8_t* out)
{
    const __m256d ax = _mm256_set1_pd(k.ax), bx = _mm256_set1_pd(k.bx);
    const __m256d ay = _mm256_set1_pd(k.ay), by = _mm256_set1_pd(k.by);
    const __m256d x0 = _mm256_set1_pd(k.x0);
    // Lane j stands for pixel X + j, and t = (X + j) - x0 is formed with the same double
    // operations as the scalar loop, so positions match bit for bit.
    const __m256d lanes = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    const __m256d phases = _mm256_set1_pd(double(kPhases)), half = _mm256_set1_pd(0.5);
    const __m256d zero = _mm256_setzero_pd();
    // n / 256 must stay below w - 1 (and h - 1): then x0 + 1 < w.
    const __m256d xLimit = _mm256_set1_pd(double(s.w - 1) * kPhases);
    const __m256d yLimit = _mm256_set1_pd(double(s.h - 1) * kPhases);
    const __m256d xLow = _mm256_set1_pd(-double(kPhases));  // n >= -256 <=> x0 + 2 > 0
    // n >= w * 256 means x0 >= w, so that axis lies wholly past the picture.
    const __m256d xHigh = _mm256_set1_pd(double(s.w) * kPhases), yHigh = _mm256_set1_pd(double(s.h) * kPhases);
    const __m128i zero16 = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(32768);
    int32_t X = 0;
    // Whole groups of four only; the 0..3 pixels left over go through the plain loop at the end.
    for (; X + 4 <= n; X += 4) {
        const __m256d t = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(double(X)), lanes), x0);
        const __m256d vx = _mm256_add_pd(ax, _mm256_mul_pd(t, bx));
        const __m256d vy = _mm256_add_pd(ay, _mm256_mul_pd(t, by));
        // floor(v * 256 + 0.5) as SplitPosition computes it. For example, v = 10.3 gives 2636.8 +
        // 0.5 = 2637.3, then 2637, so x0 = 10 and phase 77.
        const __m256d nx = _mm256_floor_pd(_mm256_add_pd(_mm256_mul_pd(vx, phases), half));
        const __m256d ny = _mm256_floor_pd(_mm256_add_pd(_mm256_mul_pd(vy, phases), half));
        // ok marks lanes with 0 <= n < (w - 1) * 256 on both axes, so all four taps are inside. A
        // NaN compares false and fails.
        const __m256d ok = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(nx, zero, _CMP_GE_OQ), _mm256_cmp_pd(nx, xLimit, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(ny, zero, _CMP_GE_OQ), _mm256_cmp_pd(ny, yLimit, _CMP_LT_OQ)));
        // One lane that is not inside sends the whole group down the slower paths.
        if (_mm256_movemask_pd(ok) != 0xF) {
            // All four pure background (x0 + 2 <= 0, y0 + 2 <= 0, x0 >= w or y0 >= h; a NaN
            // position counts as far outside): the sample is the background itself.
            const __m256d away = _mm256_or_pd(
                _mm256_or_pd(_mm256_cmp_pd(nx, xLow, _CMP_NGE_UQ), _mm256_cmp_pd(nx, xHigh, _CMP_NLT_UQ)),
                _mm256_or_pd(_mm256_cmp_pd(ny, xLow, _CMP_NGE_UQ), _mm256_cmp_pd(ny, yHigh, _CMP_NLT_UQ)));
            // Only the background rules make a far position pure background. Under wrap, repeat or
            // mirror, and for mixed groups, each pixel is sampled one by one.
            if (s.bgRule && _mm256_movemask_pd(away) == 0xF) {
                for (int j = 0; j < 4; ++j) std::memcpy(out + size_t(X + j) * 3, s.bg, 3);
            } else {
                BilinearLine3Plain(s, k, X, X + 4, out);
            }
            continue;
        }
        alignas(16) int32_t ix[4], iy[4];
        // Truncation equals floor here, because ok made n non-negative and below (w - 1) * 256 <
        // 2^30.
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm256_cvttpd_epi32(nx));
        _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm256_cvttpd_epi32(ny));
        for (int j = 0; j < 4; ++j) {
            // For non-negative n, >> 8 and & 255 split it exactly as SplitPosition does.
            const int32_t xi = ix[j] >> 8, yi = iy[j] >> 8;
            const int32_t px = ix[j] & (kPhases - 1), py = iy[j] & (kPhases - 1);
            uint8_t* o = out + size_t(X + j) * 3;
            // Eight bytes are read at each tap row: past the row's end only on the top stored row.
            if (yi + 2 >= s.h && size_t(xi) * 3 + 8 > s.stride) {
                BilinearLine3Plain(s, k, X + j, X + j + 1, out);
                continue;
            }
            const uint8_t* a = s.Row(yi) + size_t(xi) * 3;
            // wx repeats the 16-bit pair (256 - px, px), so each madd of an (a_k, b_k) word pair
            // gives a_k * (256 - px) + b_k * px, the scalar lo or hi.
            const __m128i wx = _mm_set1_epi32(int32_t(uint32_t(kPhases - px) | (uint32_t(px) << 16)));
            const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
            const __m128i cd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + s.stride));
            // Shifting by 24 bits moves pixel b under pixel a. Interleaving then pairs (a0, b0),
            // (a1, b1), (a2, b2) and a fourth pair of stray bytes, widened to 16 bits for madd.
            const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(ab, _mm_srli_epi64(ab, 24)), zero16), wx);
            const __m128i hi = _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(cd, _mm_srli_epi64(cd, 24)), zero16), wx);
            // lo * (256 - py) + hi * py + 32768 is at most 255 * 65536 + 32768, which fits 32
            // bits. After >> 16 each value is 0..255.
            const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(lo, _mm_set1_epi32(kPhases - py)),
                                                            _mm_mullo_epi32(hi, _mm_set1_epi32(py))),
                                              round);
            const __m128i v = _mm_srli_epi32(sum, 16);
            // Both packus steps are exact since every value is at most 255. The low four bytes are
            // B, G, R and the stray lane.
            const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v, v), zero16));
            // Pixels are written in increasing X, so the stray byte is overwritten by the next
            // pixel. The line's last pixel gets only 3 bytes so the write stays within out.
            if (X + j + 1 < n) std::memcpy(o, &packed, 4);  // the fourth byte is the next pixel's
            else std::memcpy(o, &packed, 3);
        }
    }
    // The 0..3 pixels past the last full group.
    BilinearLine3Plain(s, k, X, n, out);
}
#endif

}  // namespace

void BilinearLine3(const SampleSource& s, const Line& l, int32_t n, uint8_t* out)
{
#if defined(__x86_64__)
    // Positions * 256 are converted to 32 bits; offset patches go the plain way.
    if (kitops::HasAvx2() && s.ox == 0 && s.oy == 0 && s.w < (1 << 22) && s.h < (1 << 22)) {
        // AVX2 only for sources at offset 0 whose sides are below 2^22, so positions times 256 fit
        // the 32-bit conversion.
        BilinearLine3Avx2(s, l, n, out);
        return;
    }
#endif
    // The same bytes as the vector path, one pixel at a time.
    BilinearLine3Plain(s, l, 0, n, out);
}

// ---- working samples -------------------------------------------------------------------

bool Channels::Allocate(int32_t width, int32_t height, int channels)
{
    w = width;
    h = height;
    ch = channels;
    // Rows are packed without padding; for example, 100 pixels of B, G, R, A give stride 400.
    stride = size_t(width) * size_t(channels);
    try {
        // assign zeroes every byte. When memory runs out, the object is left with no data and
        // Allocate returns false.
        store.assign(stride * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        store.clear();
        data = nullptr;
        return false;
    }
    // data is taken only after assign, because assign may move the buffer.
    data = store.data();
    return true;
}

void Channels::Borrow(const RasterImage& img)
{
    w = img.Width();
    h = img.Height();
    ch = 3;
    // The bitmap's own stride is kept, so padded rows are stepped over correctly.
    stride = img.Stride();
    // An empty store is how StoreChannels recognises a borrowed buffer.
    store.clear();
    // The pointer stays valid only while img keeps this bitmap. Writing through it changes img's
    // pixels.
    data = const_cast<uint8_t*>(img.Bits());
}

int ChannelCount(Layout layout, bool alpha)
{
    // For example, Colour with alpha gives 4 channels and Index without alpha gives 1.
    return (layout == Layout::Index ? 1 : 3) + (alpha ? 1 : 0);
}

Layout LayoutFor(const RasterImage& img, int method)
{
    // A 24-bit image is sampled as B, G, R whatever the method.
    if (img.BitsPerPixel() == 24) return Layout::Colour;
    // The nearest pixel copies samples, so palette indices can move unblended.
    if (method == kInterpNearest) return Layout::Index;
    // Blending indices is meaningful only when they are grey levels. Other palettes are blended as
    // colours.
    return kitops::IsGrey8(img) ? Layout::Index : Layout::Colour;
}

bool LoadChannels(const RasterImage& img, Layout layout, bool withAlpha, Channels& out,
                  bool mayBorrow)
{
    const int bpp = img.BitsPerPixel();
    // The only borrow case: the pixels are already B, G, R and there is no alpha channel to add.
    if (bpp == 24 && layout == Layout::Colour && !withAlpha && mayBorrow) {
        out.Borrow(img);
        return true;
    }
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const int ch = ChannelCount(layout, withAlpha);
    if (!out.Allocate(w, h, ch)) return false;
    const uint8_t* alpha = img.AlphaPlane();
    const RgbQuad* pal = img.PaletteData();
    // A private control image: loading reads no abort flag and reports no progress.
    RasterImage quiet;
    ForRows(quiet, h, ThreadsFor(h, int64_t(w) * ch), 0, 0, [&](int32_t y, int) {
        const uint8_t* src = img.Row(y);
        uint8_t* dst = out.Row(y);
        const uint8_t* arow = alpha ? alpha + size_t(y) * size_t(w) : nullptr;
        for (int32_t x = 0; x < w; ++x, dst += ch) {
            if (bpp == 24) {
                dst[0] = src[3 * x];
                dst[1] = src[3 * x + 1];
                dst[2] = src[3 * x + 2];
            } else {
                uint8_t index;
                // 4-bit pixels take the high nibble first and 1-bit pixels the highest bit first.
                // For example, x = 5 at 1 bit reads bit 7 - 5 = 2 of byte 0.
                if (bpp == 8) index = src[x];
                else if (bpp == 4) index = (x & 1) ? (src[x >> 1] & 0x0F) : uint8_t(src[x >> 1] >> 4);
                else index = (src[x >> 3] >> (7 - (x & 7))) & 1;
                if (layout == Layout::Index) {
                    dst[0] = index;
                } else {
                    // An index past the palette's colour count reads as black, from the zeroed
                    // RgbQuad.
                    const RgbQuad c = index < img.PaletteColorCount() ? pal[index] : RgbQuad{};
                    dst[0] = c.rgbBlue;
                    dst[1] = c.rgbGreen;
                    dst[2] = c.rgbRed;
                }
            }
            // The alpha plane has w bytes per row with no padding. Without a plane every pixel
            // reads as opaque.
            if (withAlpha) dst[ch - 1] = arow ? arow[x] : 255;
        }
    });
    return true;
}

bool StoreChannels(const Channels& c, Layout layout, RasterImage& dst, const Background* prefer)
{
    const int32_t w = c.w;
    const int32_t h = c.h;
    const int bpp = dst.BitsPerPixel();
    // With two or four channels the alpha is the last one.
    const bool hasAlpha = (c.ch == 2 || c.ch == 4);
    uint8_t* alpha = dst.AlphaPlane();
    // A sample buffer with no store of its own that points at dst's bits is dst's pixels already,
    // so only alpha may need writing.
    const bool borrowed = c.store.empty() && c.data == dst.Bits();
    if (borrowed && !(hasAlpha && alpha)) return true;  // nothing to write: spare the threads a wake-up
    // Palette output costs more per pixel (a lookup and an indexed store), so it is weighted by 4
    // for the thread count.
    const int threads = ThreadsFor(h, int64_t(w) * c.ch * (bpp == 24 ? 1 : 4));
    std::vector<PaletteCache> caches;
    try {
        // One cache per worker, because every miss writes the memo. The worker index passed by
        // ForRows selects a worker's own cache.
        if (layout == Layout::Colour && bpp != 24 && !borrowed) caches.assign(size_t(threads), PaletteCache(dst));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Storing cannot be interrupted half-way: the rows are written whatever the abort flag says
    // (the caller checks it before committing), so a private control image is used.
    RasterImage quiet;
    ForRows(quiet, h, threads, 0, 0, [&](int32_t y, int worker) {
        const uint8_t* s = c.Row(y);
        uint8_t* d = dst.Row(y);
        if (!borrowed) {
            if (layout == Layout::Colour && bpp == 24) {
                if (c.ch == 3) {
                    std::memcpy(d, s, size_t(w) * 3);
                } else {
                    for (int32_t x = 0; x < w; ++x) {
                        d[3 * x] = s[4 * x];
                        d[3 * x + 1] = s[4 * x + 1];
                        d[3 * x + 2] = s[4 * x + 2];
                    }
                }
            } else if (layout == Layout::Colour) {
                PaletteCache& map = caches[size_t(worker)];
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t* p = s + size_t(x) * c.ch;
                    const RgbQuad q{p[0], p[1], p[2], 0};
                    // The preferred index beats the nearest search, so a background colour shared
                    // with another entry still stores the background's own index.
                    const bool preferred = prefer && q == prefer->colour;
                    dst.SetPixelIndexFast(x, y, preferred ? uint8_t(prefer->index) : map(p[0], p[1], p[2]));
                }
            } else if (bpp == 8 && c.ch == 1) {
                // 8-bit indices without alpha copy whole rows.
                std::memcpy(d, s, size_t(w));
            } else {
                // Other depths, or indices followed by alpha: the first channel of each sample is
                // the index, stored pixel by pixel.
                for (int32_t x = 0; x < w; ++x) dst.SetPixelIndexFast(x, y, s[size_t(x) * c.ch]);
            }
        }
        if (hasAlpha && alpha) {
            uint8_t* a = alpha + size_t(y) * size_t(w);
            // The last channel of each sample goes to dst's unpadded alpha plane.
            for (int32_t x = 0; x < w; ++x) a[x] = s[size_t(x) * c.ch + c.ch - 1];
        }
    });
    return true;
}

// ---- background ------------------------------------------------------------------------

namespace {

Background BackgroundColour(const RasterImage& img, const RgbQuad* passed, bool withIndex)
{
    Background bg;
    const bool paletted = img.PaletteColorCount() > 0;
    // A transparent image's background is its transparent colour at alpha 0, whatever colour was
    // passed.
    if (img.HasTransparency()) {
        bg.colour = img.TransparentColor();
        bg.alpha = 0;
        const int32_t ti = img.TransparentIndex();
        // On a palette image the transparent index is the background index itself, so no search is
        // made.
        if (paletted && ti >= 0 && uint32_t(ti) < img.PaletteColorCount()) {
            bg.index = ti;
            return bg;
        }
    } else if (passed) {
        bg.colour = *passed;
        // A passed colour supplies its reserved byte as the alpha.
        bg.alpha = passed->rgbReserved;
    } else {
        bg.colour = MakeRgbQuad(255, 255, 255);
        bg.alpha = 255;
    }
    // The reserved byte is cleared because StoreChannels compares the colour with samples built
    // with reserved 0.
    bg.colour.rgbReserved = 0;
    // withIndex false skips the nearest-palette search, and the index stays 0.
    bg.index = paletted && withIndex ? img.NearestPaletteIndexUncached(bg.colour) : 0;
    return bg;
}

}  // namespace

Background BackgroundFor(const RasterImage& img, const RgbQuad* passed, int overflow, bool withIndex)
{
    Background bg = BackgroundColour(img, passed, withIndex);
    // Transparent overflow keeps the colour and makes it fully transparent.
    if (overflow == kOverflowTransparent) bg.alpha = 0;
    return bg;
}

void BackgroundSample(const Background& bg, Layout layout, int ch, uint8_t out[4])
{
    // Bytes the layout does not use are zeroed, so copying all four bytes is defined.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (layout == Layout::Index) {
        out[0] = uint8_t(bg.index);
    } else {
        out[0] = bg.colour.rgbBlue;
        out[1] = bg.colour.rgbGreen;
        out[2] = bg.colour.rgbRed;
    }
    // The alpha goes into the last channel: byte 1 for index plus alpha, byte 3 for B, G, R, A.
    if (ch == 2 || ch == 4) out[ch - 1] = bg.alpha;
}

// ---- kernels ---------------------------------------------------------------------------

bool KnownMethod(int method)
{
    switch (method) {
    case kInterpNearest:
    case kInterpBilinear:
    case kInterpBSpline:
    case kInterpBicubic:
    case kInterpBicubic2:
    case kInterpLanczos:
    case kInterpHermite:
        return true;
    default:
        return false;
    }
}

int KernelRadius(int method)
{
    switch (method) {
    case kInterpNearest: return 0;
    // Radius R gives 2R taps per axis: 2 for Hermite, 4 for the cubics and 6 for Lanczos.
    case kInterpBilinear: return 1;
    case kInterpHermite: return 1;
    case kInterpLanczos: return 3;
    default: return 2;  // the cubics
    }
}

namespace {

double Sinc(double x)
{
    // Avoids 0 / 0 at the origin, where the limit is 1.
    if (x == 0) return 1.0;
    const double px = 3.14159265358979323846 * x;
    return std::sin(px) / px;
}

// Cubic of the Mitchell-Netravali family (Keys' cubic convolution is B = 0, C = -a).
double MitchellNetravali(double d, double b, double c)
{
    // Two cubic pieces, for d < 1 and 1 <= d < 2. With B = 0 and C = 0.5, d = 0 gives 6 / 6 = 1
    // and d = 1 gives (9 - 15 + 6) / 6 = 0.
    if (d < 1)
        return ((12 - 9 * b - 6 * c) * d * d * d + (-18 + 12 * b + 6 * c) * d * d + (6 - 2 * b)) / 6;
    if (d < 2)
        return ((-b - 6 * c) * d * d * d + (6 * b + 30 * c) * d * d + (-12 * b - 48 * c) * d +
                (8 * b + 24 * c)) / 6;
    return 0;
}

}  // namespace

double KernelWeight(int method, double d)
{
    // Every kernel is symmetric, so only the distance counts.
    d = std::fabs(d);
    switch (method) {
    case kInterpNearest:
        return d < 0.5 ? 1.0 : 0.0;
    case kInterpBilinear:
        return d < 1 ? 1 - d : 0;
    case kInterpHermite:
        return d < 1 ? (2 * d - 3) * d * d + 1 : 0;
    case kInterpBSpline:
        // Uniform cubic B-spline.
        if (d < 1) return (4 - 6 * d * d + 3 * d * d * d) / 6;
        if (d < 2) return (2 - d) * (2 - d) * (2 - d) / 6;
        return 0;
    case kInterpBicubic:
        // Keys (1981) with a = -0.5: interpolates, third-order accurate.
        return MitchellNetravali(d, 0.0, 0.5);
    case kInterpBicubic2:
        // Mitchell and Netravali's recommended B = C = 1/3.
        return MitchellNetravali(d, 1.0 / 3.0, 1.0 / 3.0);
    case kInterpLanczos:
        // Three-lobe Lanczos: sinc(d) windowed by sinc(d / 3), and zero from d = 3.
        return d < 3 ? Sinc(d) * Sinc(d / 3) : 0;
    default:
        return 0;
    }
}

const int16_t* PhaseTable(int method)
{
    // One table per method number 0..8, built on first use.
    static std::array<std::vector<int16_t>, 9> tables;
    static std::array<std::once_flag, 9> once;
    // Nearest needs no table, and the range check keeps the index inside the arrays of 9.
    if (method < 0 || method > 8 || !KnownMethod(method) || method == kInterpNearest) return nullptr;
    // call_once builds each method's table once, even when first calls race; later calls read it
    // without locking.
    std::call_once(once[size_t(method)], [method]() {
        const int r = KernelRadius(method);
        const int taps = 2 * r;
        const int32_t one = int32_t(1) << kTableBits;
        std::vector<int16_t>& t = tables[size_t(method)];
        t.resize(size_t(kPhases) * size_t(taps));
        for (int p = 0; p < kPhases; ++p) {
            const double frac = double(p) / kPhases;
            double w[6] = {};
            double sum = 0;
            for (int k = 0; k < taps; ++k) {
                // Tap k lies at x0 - r + 1 + k, so its signed distance is k - (r - 1) - frac. For
                // example, r = 2 and frac = 0.25 give -1.25, -0.25, 0.75 and 1.75.
                w[k] = KernelWeight(method, double(k - (r - 1)) - frac);
                sum += w[k];
            }
            int16_t* row = &t[size_t(p) * size_t(taps)];
            int32_t total = 0;
            int biggest = 0;
            for (int k = 0; k < taps; ++k) {
                // Dividing by the sum makes each phase's weights add to one before rounding, which
                // kernels like the B-spline and the windowed sinc would not do by themselves.
                row[k] = int16_t(std::lround(w[k] / sum * one));
                total += row[k];
                if (std::abs(row[k]) > std::abs(row[biggest])) biggest = k;
            }
            // The remainder goes to the weight of largest magnitude, with ties keeping the
            // earliest tap. For example, rounded weights summing to 16383 add 1 there.
            row[biggest] = int16_t(row[biggest] + (one - total));
        }
    });
    return tables[size_t(method)].data();
}

const int16_t* PhasePairTable(int method)
{
    static std::array<std::vector<int16_t>, 9> tables;
    static std::array<std::once_flag, 9> once;
    const int16_t* base = PhaseTable(method);
    if (!base) return nullptr;
    std::call_once(once[size_t(method)], [method, base]() {
        const int taps = 2 * KernelRadius(method);
        std::vector<int16_t>& t = tables[size_t(method)];
        // For each phase there are taps / 2 groups of 8 values, (w2q, w2q+1) four times. This
        // matches the b0 b1 g0 g1 r0 r1 a0 a1 words the SSE2 sampler feeds to madd.
        t.resize(size_t(kPhases) * size_t(taps / 2) * 8);
        for (int p = 0; p < kPhases; ++p) {
            const int16_t* w = base + size_t(p) * size_t(taps);
            int16_t* out = &t[size_t(p) * size_t(taps / 2) * 8];
            for (int q = 0; q < taps / 2; ++q)
                for (int k = 0; k < 4; ++k) {
                    out[8 * q + 2 * k] = w[2 * q];
                    out[8 * q + 2 * k + 1] = w[2 * q + 1];
                }
        }
    });
    return tables[size_t(method)].data();
}

// ---- result images ---------------------------------------------------------------------

bool NewLike(const RasterImage& src, int32_t width, int32_t height, int bpp, RasterImage& out)
{
    // The record, with its resolution, is taken from src before any failure return.
    out.CopyInfoRecord(src);
    // The product is taken in 64 bits with negative sides as 0, so the size check itself cannot
    // overflow.
    if (uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) > RasterImage::kMaxPixels)
        return out.Fail("Image too large");
    if (!out.Create(width, height, bpp, src.FormatId())) return false;
    // 24-bit results carry no palette. Paletted results take src's colours and, when set, its
    // important-colour count.
    if (bpp != 24 && src.PaletteColorCount() > 0) {
        out.SetPaletteQuads(src.PaletteData(), src.PaletteColorCount());
        if (src.Header().biClrImportant) out.SetImportantColors(src.Header().biClrImportant);
    }
    return true;
}

// Notes:
//  1. The result takes the image's record as it is now (the operation may have run a while),
//     with its own selection box.
//  2. In place, the image's frames are lifted out before the move and put back after it, so
//     a multi-frame picture keeps them.
bool Commit(RasterImage& img, RasterImage& result, RasterImage* dest)
{
    // Saved before CopyInfoRecord, so the result keeps its own box whatever img's record holds.
    const bool hasSelection = result.HasSelection();
    const SelectionBox box = result.SelectionBounds();
    result.CopyInfoRecord(img);
    result.SetSelectionBounds(hasSelection ? box : result.EmptySelectionBox());
    // A dest equal to img counts as in place.
    if (dest && dest != &img) {
        dest->MoveFrom(result, true);
        return true;
    }
    const bool hadFrames = img.HasFrameArray();
    std::vector<std::unique_ptr<RasterImage>> frames;
    try {
        // Reserving first means the push_back loop below needs no allocation once frames start
        // leaving img.
        frames.reserve(img.FrameArraySize());
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory");
    }
    while (img.FrameArraySize() > 0) frames.push_back(img.FrameTake(img.FrameArraySize() - 1));
    // img takes result's bitmap and planes while its frames are held apart.
    img.MoveFrom(result, false);
    if (hadFrames) {
        img.FramesCreate();
        // The frames were taken from the end, so the vector holds them reversed; adding from its
        // back restores their order.
        for (size_t i = frames.size(); i-- > 0;) img.FrameAdd(std::move(frames[i]));
    }
    return true;
}

bool ResultSelection(const RasterImage& img, RasterImage& result,
                     const std::function<bool(int32_t, int32_t, int32_t&, int32_t&)>& map)
{
    // No source selection means the result gets no plane.
    if (!img.HasSelection()) return true;
    if (!result.SelectionAllocate()) return false;
    const int32_t w = result.Width();
    const int32_t sw = img.Width();
    const uint8_t* src = img.SelectionPlane();
    uint8_t* dst = result.SelectionPlane();
    RasterImage quiet;
    // Each per-pixel map call is counted as 8 bytes of work for the thread count.
    ForRows(quiet, result.Height(), ThreadsFor(result.Height(), int64_t(w) * 8), 0, 0,
            [&](int32_t y, int) {
                uint8_t* row = dst + size_t(y) * size_t(w);
                for (int32_t x = 0; x < w; ++x) {
                    int32_t sx, sy;
                    // When map returns true, (sx, sy) must lie inside img, because the plane is
                    // indexed at sy * sw + sx without a check.
                    row[x] = map(x, y, sx, sy) ? src[size_t(sy) * size_t(sw) + size_t(sx)] : 0;
                }
            });
    // The bounds are recomputed from the new plane, because the mapping moves the selected pixels.
    result.SelectionRecomputeBounds();
    return true;
}

}  // namespace kitgeo
