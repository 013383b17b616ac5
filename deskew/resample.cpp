// resample.cpp: bilinear shrinking and point sampling of page pictures.
//
//   ResampleRgb24, ResampleToGrey, ShrinkBilevelPointSampled
#include "deskew/resample.h"

#include "deskew/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    return c;
}

inline uint8_t BitPairBlend(const uint8_t* s0, const uint8_t* s1, const BitPairColumns& c, int32_t x, uint32_t wy)
{
    const size_t i = size_t(x);
    const int32_t b0 = c.byte0[i], b1 = c.byte1[i];
    const unsigned h0 = c.shift0[i], h1 = c.shift1[i];
    const uint32_t* across = &c.across[4 * i];
    const uint32_t top = across[(((s0[b0] >> h0) & 1u) << 1) | ((s0[b1] >> h1) & 1u)];
    const uint32_t bottom = across[(((s1[b0] >> h0) & 1u) << 1) | ((s1[b1] >> h1) & 1u)];
    return uint8_t((255u * (top * (256 - wy) + bottom * wy) + 32768) >> 16);
}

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
    ParallelRows(h, 32, [&](int64_t r0, int64_t r1) {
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
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t v = BitPairBlend(s0, s1, cols, x, wy);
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
        BilinearRows(page, w, h, [&](int32_t y, const uint8_t* s0, const uint8_t* s1, uint32_t wy, const AxisPlan& px) {
            uint8_t* d = out.Row(y);
            for (int32_t x = 0; x < w;) {
                if (x + 8 <= w) {
                    const int32_t lo = px.i0[size_t(x)] >> 3, hi = px.i1[size_t(x) + 7] >> 3;
                    uint8_t all = 0xFF;
                    for (int32_t b = lo; b <= hi; ++b) all &= uint8_t(s0[b] & s1[b]);
                    if (all == 0xFF) {
                        std::memset(d + x, 255, 8);
                        x += 8;
                        continue;
                    }
                    for (const int32_t end = x + 8; x < end; ++x) d[x] = BitPairBlend(s0, s1, cols, x, wy);
                    continue;
                }
                d[x] = BitPairBlend(s0, s1, cols, x, wy);
                ++x;
            }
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
