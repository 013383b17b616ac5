// rotate.cpp: rotations of a RasterImage.
//
//   RotateRight, RotateLeft   exact quarter turns
//   RotateByAngle             free rotation with an interpolation kernel and an overflow rule
#include "kit/geometry.h"
#include "kit/geometry_internal.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace kitgeo;

namespace {

enum class Turn { Right, Left, Half };

// Source pixel of destination (X, Y) for an exact turn of a w x h picture.
//  Right (clockwise):  (w - 1 - Y, X)     Left: (Y, h - 1 - X)     Half: (w - 1 - X, h - 1 - Y)
inline void TurnSource(Turn t, int32_t w, int32_t h, int32_t X, int32_t Y, int32_t& x, int32_t& y)
{
    x = y = 0;
    switch (t) {
    case Turn::Right: x = w - 1 - Y; y = X; break;
    case Turn::Left: x = Y; y = h - 1 - X; break;
    case Turn::Half: x = w - 1 - X; y = h - 1 - Y; break;
    }
}

// Copies one destination row of an exact turn for byte-addressed pixels of B bytes.
// The source is read along a column for quarter turns; rows are handed out in blocks, so the
// columns of neighbouring rows share cache lines.
template <int B>
void TurnRowBytes(Turn t, const uint8_t* src, size_t srcStride, int32_t w, int32_t h,
                  uint8_t* dst, int32_t dw, int32_t Y)
{
    int32_t x, y;
    TurnSource(t, w, h, 0, Y, x, y);
    switch (t) {
    case Turn::Right: {  // x fixed, y = X rising
        const uint8_t* s = src + size_t(x) * B;
        for (int32_t X = 0; X < dw; ++X, s += srcStride) std::memcpy(dst + size_t(X) * B, s, B);
        break;
    }
    case Turn::Left: {  // x fixed, y = h - 1 - X falling
        const uint8_t* s = src + size_t(h - 1) * srcStride + size_t(x) * B;
        for (int32_t X = 0; X < dw; ++X, s -= srcStride) std::memcpy(dst + size_t(X) * B, s, B);
        break;
    }
    case Turn::Half: {
        const uint8_t* s = src + size_t(y) * srcStride;
        for (int32_t X = 0; X < dw; ++X) std::memcpy(dst + size_t(X) * B, s + size_t(w - 1 - X) * B, B);
        break;
    }
    }
}

// The selection box under an exact turn (the empty box maps onto the empty box).
SelectionBox TurnBox(Turn t, const SelectionBox& b, int32_t w, int32_t h)
{
    switch (t) {
    case Turn::Right: return SelectionBox{b.bottom, w - b.left, b.top, w - b.right};
    case Turn::Left: return SelectionBox{h - b.top, b.right, h - b.bottom, b.left};
    case Turn::Half: return SelectionBox{w - b.right, h - b.bottom, w - b.left, h - b.top};
    }
    return b;
}

// Notes:
//  1. Pixels, the alpha plane and the selection plane move exactly; the selection box is
//     mapped, not recomputed, so a box wider than the selected bytes keeps its meaning.
//  2. Quarter turns swap the horizontal and vertical resolution with the axes.
bool TurnExact(RasterImage& img, Turn t, RasterImage* dest)
{
    if (!img.HasImage()) return img.Fail("No image");
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const bool quarter = t != Turn::Half;
    const int32_t dw = quarter ? h : w;
    const int32_t dh = quarter ? w : h;
    const int bpp = img.BitsPerPixel();

    RasterImage out;
    if (!NewLike(img, dw, dh, bpp, out)) return img.Fail(out.LastErrorText());
    if (img.HasAlpha() && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    if (img.HasSelection() && !out.SelectionAllocate()) return img.Fail(out.LastErrorText());

    img.SetProgressPercent(0);
    const uint8_t* alpha = img.AlphaPlane();
    const uint8_t* sel = img.SelectionPlane();
    uint8_t* outAlpha = out.AlphaPlane();
    uint8_t* outSel = out.SelectionPlane();
    const uint8_t* bits = img.Bits();
    const size_t stride = img.Stride();
    const bool ok = ForRows(img, dh, ThreadsFor(dh, int64_t(dw) * 4), 0, 100, [&](int32_t Y, int) {
        uint8_t* row = out.Row(Y);
        if (bpp == 24) {
            TurnRowBytes<3>(t, bits, stride, w, h, row, dw, Y);
        } else if (bpp == 8) {
            TurnRowBytes<1>(t, bits, stride, w, h, row, dw, Y);
        } else {
            for (int32_t X = 0; X < dw; ++X) {
                int32_t x, y;
                TurnSource(t, w, h, X, Y, x, y);
                out.SetPixelIndexFast(X, Y, img.PixelIndexAtFast(x, y));
            }
        }
        if (alpha) TurnRowBytes<1>(t, alpha, size_t(w), w, h, outAlpha + size_t(Y) * dw, dw, Y);
        if (sel) TurnRowBytes<1>(t, sel, size_t(w), w, h, outSel + size_t(Y) * dw, dw, Y);
    });
    if (!ok) return false;
    if (sel) out.SetSelectionBounds(TurnBox(t, img.SelectionBounds(), w, h));
    if (!Commit(img, out, dest)) return false;
    if (quarter) {
        RasterImage& target = dest ? *dest : img;
        const int32_t rx = target.ResolutionX();
        target.SetResolutionX(target.ResolutionY());
        target.SetResolutionY(rx);
    }
    return true;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

bool RotateRight(RasterImage& img, RasterImage* dest)
{
    return TurnExact(img, Turn::Right, dest);
}

bool RotateLeft(RasterImage& img, RasterImage* dest)
{
    return TurnExact(img, Turn::Left, dest);
}

// Notes:
//  1. The angle is reduced modulo 360 in double precision. With the shortcut, 90 is
//     RotateRight, 180 the half turn, 270 RotateLeft and 0 no change (dest: a copy).
//  2. Destination pixel (X, Y) samples the source at
//        sx = (cx - (Y - dcy) sin a) + (X - dcx) cos a,   sy = (cy + (Y - dcy) cos a) + (X - dcx) sin a
//     with a the angle in radians, (cx, cy) = ((w - 1) / 2, (h - 1) / 2) the source centre and
//     (dcx, dcy) the destination's: the kit's y runs upward, so this turns clockwise on screen,
//     and 90 degrees lands on the pixels of RotateRight (to rounding).
//  3. Growing canvas: width = ceil(w |cos a| + h |sin a| - 1e-6), height = ceil(w |sin a| +
//     h |cos a| - 1e-6), at least 1: the bounding box of the turned picture, with a tolerance
//     so that rounding noise at whole quarter turns adds no row.
//  4. The selection plane is turned by the nearest pixel (0 outside); the box is recomputed.
bool RotateByAngle(RasterImage& img, float angleDegrees, RasterImage* dest, int interpolation,
                   int overflow, const RgbQuad* background, bool exactShortcut, bool keepSize)
{
    if (!img.HasImage()) return img.Fail("No image");
    if (!KnownMethod(interpolation)) return img.Fail("RotateByAngle: unknown interpolation method");
    if (!std::isfinite(angleDegrees)) return img.Fail("RotateByAngle: invalid angle");

    double deg = std::fmod(double(angleDegrees), 360.0);
    if (deg < 0) deg += 360.0;
    if (exactShortcut) {
        if (deg == 90.0) return TurnExact(img, Turn::Right, dest);
        if (deg == 180.0) return TurnExact(img, Turn::Half, dest);
        if (deg == 270.0) return TurnExact(img, Turn::Left, dest);
        if (deg == 0.0) {
            if (dest && dest != &img) {
                if (!dest->CopyFrom(img)) return img.Fail(dest->LastErrorText());
            }
            return true;
        }
    }

    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const double rad = deg * kPi / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    int64_t dw = w, dh = h;
    if (!keepSize) {
        const double bw = std::ceil(w * std::fabs(c) + h * std::fabs(s) - 1e-6);
        const double bh = std::ceil(w * std::fabs(s) + h * std::fabs(c) - 1e-6);
        dw = std::max<int64_t>(1, int64_t(bw));
        dh = std::max<int64_t>(1, int64_t(bh));
    }
    if (uint64_t(dw) * uint64_t(dh) > RasterImage::kMaxPixels || dw > INT32_MAX || dh > INT32_MAX)
        return img.Fail("Image too large");

    const Layout layout = LayoutFor(img, interpolation);
    const bool withAlpha = img.HasAlpha() || overflow == kOverflowTransparent;
    const int ch = ChannelCount(layout, withAlpha);
    Channels src;
    if (!LoadChannels(img, layout, withAlpha, src)) return img.Fail("Not enough memory to rotate");
    const Background bg = BackgroundFor(img, background, overflow);
    uint8_t bgSample[4];
    BackgroundSample(bg, layout, ch, bgSample);

    RasterImage out;
    if (!NewLike(img, int32_t(dw), int32_t(dh), img.BitsPerPixel(), out)) return img.Fail(out.LastErrorText());
    if (withAlpha && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    Channels dst;
    if (img.BitsPerPixel() == 24 && ch == 3) dst.Borrow(out);
    else if (!dst.Allocate(int32_t(dw), int32_t(dh), ch)) return img.Fail("Not enough memory to rotate");

    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double dcx = (double(dw) - 1) / 2.0, dcy = (double(dh) - 1) / 2.0;
    const SampleSource source(src, overflow, bgSample);
    img.SetProgressPercent(0);
    bool ok = false;
    WithSampler(source, interpolation, [&](auto, auto sampleLine) {
        ok = ForRows(img, int32_t(dh), ThreadsFor(dh, dw * ch * (interpolation == kInterpNearest ? 1 : 8)), 0, 100,
                     [&](int32_t Y, int) {
            const double ty = Y - dcy;
            sampleLine(Line{cx - ty * s, cy + ty * c, dcx, c, s}, int32_t(dw), dst.Row(Y));
        });
    });
    if (!ok) return false;

    if (!ResultSelection(img, out, [&](int32_t X, int32_t Y, int32_t& sx, int32_t& sy) {
            const double tx = X - dcx, ty = Y - dcy;
            const int64_t rx = NearestIndex(ClampPosition((cx - ty * s) + tx * c));
            const int64_t ry = NearestIndex(ClampPosition((cy + ty * c) + tx * s));
            if (rx < 0 || ry < 0 || rx >= w || ry >= h) return false;
            sx = int32_t(rx);
            sy = int32_t(ry);
            return true;
        }))
        return img.Fail(out.LastErrorText());

    if (!StoreChannels(dst, layout, out, &bg)) return img.Fail("Not enough memory to rotate");
    return Commit(img, out, dest);
}
