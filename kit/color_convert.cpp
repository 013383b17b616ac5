// color_convert.cpp: the kit's colour-space conversions, each packed into an RgbQuad.
//
//   RgbToHsl, HslToRgb   hue, saturation, lightness on a 0..255 scale (red, green, blue bytes)
//   RgbToYuv, YuvToRgb   Y, U, V (red, green, blue bytes)
#include "kit/raster_image.h"

#include <algorithm>

namespace {

constexpr int kHlsMax = 255;
constexpr int kRgbMax = 255;
constexpr int kHueUndefined = kHlsMax * 2 / 3;  // 170: the hue given to greys

uint8_t ClampByte(int64_t v)
{
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

double HueToChannel(double n1, double n2, double hue)
{
    if (hue > 360) hue -= 360;
    else if (hue < 0) hue += 360;
    if (hue < 60) return n1 + (n2 - n1) * hue / 60.0;
    if (hue < 180) return n2;
    if (hue < 240) return n1 + (n2 - n1) * (240 - hue) / 60.0;
    return n1;
}

}  // namespace

// Integer hexcone conversion on a 0..255 scale. Notes:
//  1. L = ((max + min) * 255 + 255) / 510, integer division.
//  2. Grey (max = min): S = 0, H = 170.
//  3. S = ((max - min) * 255 + s / 2) / s with s = max + min when L <= 127, else 510 - max - min.
//  4. Each channel's delta = ((max - c) * 42 + (max - min) / 2) / (max - min), rounded; the hue is
//     B - G when red is the maximum, 85 + R - B when green is, 170 + G - R otherwise (red before
//     green before blue when maxima tie), kept modulo 256.
RgbQuad RasterImage::RgbToHsl(RgbQuad rgb)
{
    const int r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    const int l = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    int h = kHueUndefined;
    int s = 0;
    if (cMax != cMin) {
        const int sum = l <= kHlsMax / 2 ? cMax + cMin : 2 * kRgbMax - cMax - cMin;
        s = ((cMax - cMin) * kHlsMax + sum / 2) / sum;
        const int span = cMax - cMin;
        const int rDelta = ((cMax - r) * (kHlsMax / 6) + span / 2) / span;
        const int gDelta = ((cMax - g) * (kHlsMax / 6) + span / 2) / span;
        const int bDelta = ((cMax - b) * (kHlsMax / 6) + span / 2) / span;
        if (r == cMax) h = bDelta - gDelta;
        else if (g == cMax) h = kHlsMax / 3 + rDelta - bDelta;
        else h = 2 * kHlsMax / 3 + gDelta - rDelta;
        h = ((h % 256) + 256) % 256;
    }
    return RgbQuad{uint8_t(l), uint8_t(s), uint8_t(h), 0};
}

// The floating-point inverse. Notes:
//  1. h = H * 360 / 255 degrees, s = S / 255, l = L / 255, in double.
//  2. m2 = l * (1 + s) when l <= 0.5, else l + s - l * s; m1 = 2l - m2.
//  3. Each channel = the hue ramp * 255, truncated; S = 0 gives l * 255 truncated on all three.
RgbQuad RasterImage::HslToRgb(RgbQuad hsl)
{
    const double h = double(hsl.rgbRed) * 360.0 / 255.0;
    const double s = double(hsl.rgbGreen) / 255.0;
    const double l = double(hsl.rgbBlue) / 255.0;
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    uint8_t r, g, b;
    if (hsl.rgbGreen == 0) {
        r = g = b = ClampByte(int64_t(l * 255.0));
    } else {
        r = ClampByte(int64_t(HueToChannel(m1, m2, h + 120) * 255.0));
        g = ClampByte(int64_t(HueToChannel(m1, m2, h) * 255.0));
        b = ClampByte(int64_t(HueToChannel(m1, m2, h - 120) * 255.0));
    }
    return RgbQuad{b, g, r, 0};
}

// Notes (exact arithmetic in thousandths, so that a grey pixel keeps its level):
//  1. Y = 0.299 R + 0.587 G + 0.114 B, truncated.
//  2. U = 0.565 (B - Y) + 128 and V = 0.713 (R - Y) + 128 with the truncated Y, each truncated
//     toward zero and clamped to 0..255.
RgbQuad RasterImage::RgbToYuv(RgbQuad rgb)
{
    const int64_t r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
    const int64_t y = (299 * r + 587 * g + 114 * b) / 1000;
    const int64_t u = (565 * (b - y) + 128000) / 1000;
    const int64_t v = (713 * (r - y) + 128000) / 1000;
    return RgbQuad{ClampByte(v), ClampByte(u), ClampByte(y), 0};
}

// R = Y + 1.403 (V - 128), G = Y - 0.344 (U - 128) - 0.714 (V - 128), B = Y + 1.77 (U - 128),
// exact in thousandths, truncated toward zero and clamped to 0..255.
RgbQuad RasterImage::YuvToRgb(RgbQuad yuv)
{
    const int64_t y = yuv.rgbRed, u = int64_t(yuv.rgbGreen) - 128, v = int64_t(yuv.rgbBlue) - 128;
    const int64_t r = (1000 * y + 1403 * v) / 1000;
    const int64_t g = (1000 * y - 344 * u - 714 * v) / 1000;
    const int64_t b = (1000 * y + 1770 * u) / 1000;
    return RgbQuad{ClampByte(b), ClampByte(g), ClampByte(r), 0};
}
