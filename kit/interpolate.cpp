// interpolate.cpp: sampling a RasterImage between pixel centres.
//
//   InterpolatedColorAt   the colour at a real position, with a kernel and an overflow rule
#include "kit/geometry.h"
#include "kit/geometry_internal.h"

#include <cmath>

using namespace kitgeo;

// Notes:
//  1. The taps around the point are gathered into a small patch (B, G, R, alpha), each tap
//     through the overflow rule, and the patch is sampled by the same samplers that the
//     rotations use: a rotation's pixel and InterpolatedColorAt at the same source position
//     give the same colour.
//  2. Alpha of a pixel inside the picture: its alpha-plane byte, or 255 without a plane.
RgbQuad InterpolatedColorAt(const RasterImage& img, double x, double y, int method, int overflow,
                            const RgbQuad* replacement)
{
    if (!img.HasImage()) return RgbQuad{};
    if (!KnownMethod(method)) method = kInterpBilinear;
    x = ClampPosition(x);
    y = ClampPosition(y);
    const Background bg = BackgroundFor(img, replacement, overflow, false);
    uint8_t bgSample[4];
    BackgroundSample(bg, Layout::Colour, 4, bgSample);

    const int r = KernelRadius(method);
    int64_t x0, y0, xs, ys;
    int taps;
    if (method == kInterpNearest) {
        xs = NearestIndex(ClampPosition(x));
        ys = NearestIndex(ClampPosition(y));
        taps = 1;
    } else {
        int px, py;
        SplitPosition(ClampPosition(x), x0, px);
        SplitPosition(ClampPosition(y), y0, py);
        xs = x0 - r + 1;
        ys = y0 - r + 1;
        taps = 2 * r;
    }

    uint8_t patchBytes[6 * 6 * 4];
    Channels patch;
    patch.w = patch.h = taps;
    patch.ch = 4;
    patch.stride = size_t(taps) * 4;
    patch.data = patchBytes;
    const bool alphaPlane = img.HasAlpha();
    for (int j = 0; j < taps; ++j) {
        const int32_t my = MapCoord(ys + j, img.Height(), overflow);
        for (int i = 0; i < taps; ++i) {
            uint8_t* p = patch.Row(j) + size_t(i) * 4;
            const int32_t mx = MapCoord(xs + i, img.Width(), overflow);
            if (mx < 0 || my < 0) {
                std::memcpy(p, bgSample, 4);
                continue;
            }
            const RgbQuad c = img.PixelColorAtFast(mx, my, false);
            p[0] = c.rgbBlue;
            p[1] = c.rgbGreen;
            p[2] = c.rgbRed;
            p[3] = alphaPlane ? img.AlphaAt(mx, my) : 255;
        }
    }
    // Every tap is in the patch now; the patch's own edge rule never comes into play.
    // The patch stands for the picture from (xs, ys) on; the position itself is split as the
    // rotations split it, then moved onto the patch in whole pixels.
    SampleSource source(patch, kOverflowRepeat, bgSample);
    source.ox = xs;
    source.oy = ys;
    uint8_t out[4];
    WithSampler(source, method, [&](auto sample, auto) { sample(x, y, out); });
    RgbQuad q{out[0], out[1], out[2], 0};
    if (alphaPlane || overflow == kOverflowTransparent) q.rgbReserved = out[3];
    return q;
}
