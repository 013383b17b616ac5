// geometry_internal.h: machinery shared by the geometry operations (not part of the kit's API).
//
//   ForRows          parallel row loop with a worker index, progress band and abort check
//   Channels         interleaved 8-bit samples of a picture (index or B,G,R, plus alpha)
//   LoadChannels     picture -> Channels;  StoreChannels  Channels -> picture of any depth
//   Background       the background colour rule and its forms per sample layout
//   MapCoord         a coordinate outside the picture under an overflow rule
//   KernelRadius, KernelWeight, PhaseTable   the interpolation kernels
//   PointSampler     one interpolated sample at a real position (rotation, skew, crops)
//   NewLike, Commit  the result image and how it replaces the source or fills dest
#pragma once

#include "kit/geometry.h"
#include "kit/raster_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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
struct Background;
void StoreChannels(const Channels& c, Layout layout, RasterImage& dst,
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

// G4. passed may be null. Under overflow 3 the alpha is 0 whatever the colour.
Background BackgroundFor(const RasterImage& img, const RgbQuad* passed,
                         int overflow = kOverflowBackground);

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
// original position under every overflow rule except wrap, where it no longer matters.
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
// normalised to sum 1; row p starts at p * 2R. Built once per method.
const float* PhaseTable(int method);

// ---- point sampling --------------------------------------------------------------------

// One sample at a real position of a Channels picture, under the overflow rule, with the
// background sample `bg`. Nearest: the pixel floor(x + 0.5). Bilinear: integer weights of
// 1/256 and a rounded result. Other kernels: float weights from PhaseTable, summed row by row,
// rounded and clamped.
class PointSampler {
public:
    PointSampler(const Channels& src, int method, int overflow, const uint8_t bg[4]);
    // out receives src.ch bytes. Returns true when any tap with a non-zero weight lay inside
    // the picture (false: the sample is pure background under overflow 2 or 3).
    bool Sample(double x, double y, uint8_t* out) const;

private:
    template <int CH> bool SampleCh(double x, double y, uint8_t* out) const;
    const uint8_t* Tap(int64_t x, int64_t y) const
    {
        const int32_t mx = MapCoord(x, m_src.w, m_overflow);
        const int32_t my = MapCoord(y, m_src.h, m_overflow);
        if (mx < 0 || my < 0) return m_bg;
        return m_src.Row(my) + size_t(mx) * size_t(m_src.ch);
    }

    const Channels& m_src;
    int m_method;
    int m_overflow;
    int m_radius;
    const float* m_table;
    uint8_t m_bg[4];
};

// Splits a position into its integer part and a phase 0..255 (rounded to 1/256; a phase that
// rounds up to 256 moves to the next pixel).
inline void SplitPosition(double v, int64_t& i, int& phase)
{
    const double f = std::floor(v);
    i = int64_t(f);
    phase = int(std::floor((v - f) * kPhases + 0.5));
    if (phase >= kPhases) {
        phase -= kPhases;
        ++i;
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
