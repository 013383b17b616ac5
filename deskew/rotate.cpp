// rotate.cpp: plain and antialiased rotation, the crop search and the centred resize.
//
//   RotatedCanvasSize, RotatePlain, RotateAntialiased, FindCropSize, FindCropSizeBruteForce,
//   ImageResizeCentred, RotateAndCrop
//
// Notes:
//  1. Radians = degrees x pi / 180 evaluated in extended precision (long double) and then rounded
//     once to double.
//  2. Inverse mapping: target (X, Y) relative to the canvas centre ((Wn - 1)/2, (Hn - 1)/2) is
//     (dx, dy); its source is (cx + dx cos a - dy sin a, cy + dx sin a + dy cos a) about the page
//     centre ((W - 1)/2, (H - 1)/2). This turns the picture counter-clockwise as displayed.
//  3. Plain rotation picks the source pixel floor(s + 0.5) in each axis.
//  4. Crop search: a pair (i, m) can only match where v = m C + i S (up to a rounding error far
//     below the margin used) lies in [H - 1, H + 2), which confines m to a few values per i when
//     C is not tiny. Those candidates are checked with the exact expressions, in the same order as
//     the double loop, so the first match is the same; near 90 degrees the double loop runs.
#include "deskew/rotate.h"

#include "deskew/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace dorvane {

namespace {

double Radians(double degrees)  // note 1
{
    return double((long double)degrees * std::numbers::pi_v<long double> / 180.0L);
}

struct Mapping {
    double ca, sa;        // cos, sin of the angle
    double cxs, cys;      // source centre
    double cxd, cyd;      // target centre
};

Mapping MakeMapping(const Picture& pic, const CanvasSize& canvas, double angleDegrees)
{
    const double a = Radians(angleDegrees);
    Mapping m;
    m.ca = std::cos(a);
    m.sa = std::sin(a);
    m.cxs = (double(pic.width) - 1.0) / 2.0;
    m.cys = (double(pic.height) - 1.0) / 2.0;
    m.cxd = (double(canvas.width) - 1.0) / 2.0;
    m.cyd = (double(canvas.height) - 1.0) / 2.0;
    return m;
}

// Copies count bits from src (starting at bit srcBit) to dst (starting at bit dstBit).
void CopyBits(const uint8_t* src, int64_t srcBit, uint8_t* dst, int64_t dstBit, int64_t count)
{
    if (((srcBit | dstBit) & 7) == 0) {
        std::memcpy(dst + (dstBit >> 3), src + (srcBit >> 3), size_t(count >> 3));
        srcBit += count & ~int64_t(7);
        dstBit += count & ~int64_t(7);
        count &= 7;
    }
    for (int64_t i = 0; i < count; ++i) {
        const int64_t s = srcBit + i, d = dstBit + i;
        const uint8_t mask = uint8_t(0x80u >> (d & 7));
        if ((src[s >> 3] >> (7 - (s & 7))) & 1)
            dst[d >> 3] |= mask;
        else
            dst[d >> 3] &= uint8_t(~mask);
    }
}

inline bool CropPairMatches(int64_t i, int64_t m, double C, double S, int64_t W, int64_t H)
{
    const double r = double(i) / double(m);
    const double u = std::trunc(double(i) * C + (double(i) / r) * S);
    if (u < double(W - 1) || u > double(W + 1)) return false;
    const double v = std::trunc(double(m) * C + (double(m) * r) * S);
    return v >= double(H - 1) && v <= double(H + 1);
}

void CropAngle(double angleDegrees, double& C, double& S)
{
    const double e = std::fabs(Radians(angleDegrees));
    C = std::cos(e);
    S = std::sin(e);
}

int64_t CropBound(int32_t width, int32_t height)
{
    const int64_t sq = int64_t(width) * width + int64_t(height) * height;
    return int64_t(std::trunc(std::sqrt(double(sq))));
}

}  // namespace

CanvasSize RotatedCanvasSize(int32_t width, int32_t height, double angleDegrees)
{
    const double a = Radians(angleDegrees);
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    CanvasSize cs;
    cs.width = int32_t(std::nearbyint(c * width + s * height));
    cs.height = int32_t(std::nearbyint(s * width + c * height));
    return cs;
}

void RotatePlain(Picture& pic, double angleDegrees)
{
    if (angleDegrees == 0.0 || pic.Empty()) return;
    const CanvasSize cs = RotatedCanvasSize(pic.width, pic.height, angleDegrees);
    Picture out = MakePicture(pic.format, cs.width, cs.height);
    out.CopyAttributes(pic);
    const Mapping mp = MakeMapping(pic, cs, angleDegrees);
    const int32_t W = pic.width, H = pic.height;
    const bool bilevel = pic.IsBilevel();
    ParallelRows(cs.height, 16, [&](int64_t r0, int64_t r1) {
        for (int32_t Y = int32_t(r0); Y < int32_t(r1); ++Y) {
            const double dy = double(Y) - mp.cyd;
            const double bx = mp.cxs - dy * mp.sa, by = mp.cys + dy * mp.ca;
            uint8_t* d = out.Row(Y);
            for (int32_t X = 0; X < cs.width; ++X) {
                const double dx = double(X) - mp.cxd;
                const double sx = std::floor(bx + dx * mp.ca + 0.5);  // note 3
                const double sy = std::floor(by + dx * mp.sa + 0.5);
                const bool inside = sx >= 0.0 && sy >= 0.0 && sx < double(W) && sy < double(H);
                if (bilevel) {
                    // Fill is black: the zeroed row already holds it.
                    if (inside && pic.BitAt(int32_t(sx), int32_t(sy))) d[X >> 3] |= uint8_t(0x80u >> (X & 7));
                } else {
                    uint8_t* q = d + size_t(X) * 3;
                    if (inside) {
                        const uint8_t* p = pic.Row(int32_t(sy)) + size_t(sx) * 3;
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                    } else {
                        q[0] = q[1] = q[2] = kBackgroundGrey;
                    }
                }
            }
        }
    });
    pic = std::move(out);
}

void RotateAntialiased(Picture& pic, double angleDegrees)
{
    if (angleDegrees == 0.0 || pic.Empty()) return;
    const CanvasSize cs = RotatedCanvasSize(pic.width, pic.height, angleDegrees);
    Picture out = MakePicture(pic.format, cs.width, cs.height);
    out.CopyAttributes(pic);
    const Mapping mp = MakeMapping(pic, cs, angleDegrees);
    const int32_t W = pic.width, H = pic.height;
    const bool bilevel = pic.IsBilevel();
    const int channels = bilevel ? 1 : 3;
    ParallelRows(cs.height, 16, [&](int64_t r0, int64_t r1) {
        for (int32_t Y = int32_t(r0); Y < int32_t(r1); ++Y) {
            const double dy = double(Y) - mp.cyd;
            const double bx = mp.cxs - dy * mp.sa, by = mp.cys + dy * mp.ca;
            uint8_t* d = out.Row(Y);
            for (int32_t X = 0; X < cs.width; ++X) {
                const double dx = double(X) - mp.cxd;
                const double sx = bx + dx * mp.ca, sy = by + dx * mp.sa;
                const double fx0 = std::floor(sx), fy0 = std::floor(sy);
                uint32_t v[3];
                if (fx0 < -1.0 || fy0 < -1.0 || fx0 >= double(W) || fy0 >= double(H)) {
                    v[0] = v[1] = v[2] = kBackgroundGrey;
                } else {
                    const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0);
                    const uint32_t wx = std::min<uint32_t>(256, uint32_t(std::lround((sx - fx0) * 256.0)));
                    const uint32_t wy = std::min<uint32_t>(256, uint32_t(std::lround((sy - fy0) * 256.0)));
                    for (int ch = 0; ch < channels; ++ch) {
                        uint32_t s4[4];
                        for (int k = 0; k < 4; ++k) {
                            const int32_t xx = x0 + (k & 1), yy = y0 + (k >> 1);
                            if (xx < 0 || yy < 0 || xx >= W || yy >= H)
                                s4[k] = kBackgroundGrey;
                            else if (bilevel)
                                s4[k] = pic.BitAt(xx, yy) ? 255u : 0u;
                            else
                                s4[k] = pic.Row(yy)[size_t(xx) * 3 + size_t(ch)];
                        }
                        const uint32_t top = s4[0] * (256 - wx) + s4[1] * wx;
                        const uint32_t bottom = s4[2] * (256 - wx) + s4[3] * wx;
                        v[ch] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
                    }
                }
                if (bilevel) {
                    if (v[0] >= 128) d[X >> 3] |= uint8_t(0x80u >> (X & 7));
                } else {
                    uint8_t* q = d + size_t(X) * 3;
                    q[0] = uint8_t(v[0]);
                    q[1] = uint8_t(v[1]);
                    q[2] = uint8_t(v[2]);
                }
            }
        }
    });
    pic = std::move(out);
}

CanvasSize FindCropSizeBruteForce(int32_t width, int32_t height, double angleDegrees)
{
    double C, S;
    CropAngle(angleDegrees, C, S);
    const int64_t N = CropBound(width, height);
    for (int64_t i = 1; i <= N; ++i)
        for (int64_t m = 1; m <= N; ++m)
            if (CropPairMatches(i, m, C, S, width, height)) return {int32_t(i), int32_t(m)};
    return {};
}

CanvasSize FindCropSize(int32_t width, int32_t height, double angleDegrees)
{
    double C, S;
    CropAngle(angleDegrees, C, S);
    if (!(C >= 0.05) || !(S >= 0.0)) return FindCropSizeBruteForce(width, height, angleDegrees);
    const int64_t N = CropBound(width, height);
    const double margin = 1e-3 + 1e-9 * double(N);  // note 4
    for (int64_t i = 1; i <= N; ++i) {
        const double lo = (double(height) - 1.0 - margin - double(i) * S) / C;
        const double hi = (double(height) + 2.0 + margin - double(i) * S) / C;
        if (hi < 1.0) break;  // v only grows with i: no later i can match either
        const int64_t mlo = std::max<int64_t>(1, int64_t(std::ceil(lo)) - 1);
        const int64_t mhi = std::min<int64_t>(N, int64_t(std::floor(hi)) + 1);
        for (int64_t m = mlo; m <= mhi; ++m)
            if (CropPairMatches(i, m, C, S, width, height)) return {int32_t(i), int32_t(m)};
    }
    return {};
}

void ImageResizeCentred(Picture& pic, int32_t w, int32_t h)
{
    if (pic.Empty() || w <= 0 || h <= 0 || (w == pic.width && h == pic.height)) return;
    Picture out = MakePicture(pic.format, w, h);
    out.CopyAttributes(pic);
    FillPicture(out, kBackgroundGrey, kBackgroundGrey, kBackgroundGrey);
    const int32_t x0 = (pic.width - w) / 2, y0 = (pic.height - h) / 2;  // truncating towards zero
    const int32_t nx0 = std::max(0, -x0), nx1 = std::min(w, pic.width - x0);  // target columns covered
    if (nx1 > nx0) {
        for (int32_t ny = 0; ny < h; ++ny) {
            const int32_t sy = y0 + ny;
            if (sy < 0 || sy >= pic.height) continue;
            if (pic.IsBilevel())
                CopyBits(pic.Row(sy), int64_t(x0) + nx0, out.Row(ny), nx0, nx1 - nx0);
            else
                std::memcpy(out.Row(ny) + size_t(nx0) * 3, pic.Row(sy) + (size_t(x0) + size_t(nx0)) * 3,
                            size_t(nx1 - nx0) * 3);
        }
    }
    pic = std::move(out);
}

void RotateAndCrop(Picture& pic, double angleDegrees)
{
    if (pic.Empty()) return;
    const int32_t W = pic.width, H = pic.height;
    RotateAntialiased(pic, angleDegrees);
    const CanvasSize crop = FindCropSize(W, H, angleDegrees);
    ImageResizeCentred(pic, crop.width, crop.height);
}

}  // namespace dorvane
