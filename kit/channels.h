// channels.h: colour spaces of the kit and the channel splits and combination.
//
//   ColourSpace            0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ (the dialogs' numbering)
//   RgbToSpace, SpaceToRgb one pixel to and from a space, packed as RgbToHsl packs
//   RgbToYiq, YiqToRgb     NTSC YIQ, scaled into bytes
//   RgbToXyz, XyzToRgb     CIE XYZ of the sRGB primaries with D65, scaled into bytes
//   SplitRGB, SplitYUV, SplitHSL, SplitYIQ, SplitXYZ, SplitCMYK
//   Combine                three channel images (and alpha) back into one 24-bit image
//
// Packing: the first component of a space is the red byte of the RgbQuad, the second the green
// byte, the third the blue byte (RgbToHsl: H, S, L; RgbToYuv: Y, U, V).
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

enum ColourSpace : int {
    kSpaceRgb = 0,
    kSpaceHsl = 1,
    kSpaceYuv = 2,
    kSpaceYiq = 3,
    kSpaceXyz = 4,
};

// YIQ (NTSC, FCC 1953 matrix):
//   Y = 0.299 R + 0.587 G + 0.114 B
//   I = 0.595716 R - 0.274453 G - 0.321263 B      (|I| <= 0.595716 * 255)
//   Q = 0.211456 R - 0.522591 G + 0.311135 B      (|Q| <= 0.522591 * 255)
// bytes: Y' = Y, I' = I * 127 / (0.595716 * 255) + 128, Q' = Q * 127 / (0.522591 * 255) + 128
// (1..255, greys at 128 like U and V), each rounded to nearest (halves up). The inverse uses the
// exact inverse matrix of the one above and rounds to nearest; greys come back exactly, and the
// byte quantisation of I and Q costs at most 2 levels per channel on a round trip (2.4 % of all
// colours; the rest come back exactly or within 1).
RgbQuad RgbToYiq(RgbQuad rgb);
RgbQuad YiqToRgb(RgbQuad yiq);

// XYZ (sRGB primaries, D65 white, IEC 61966-2-1 matrix) on the stored values R/255, G/255, B/255
// (no linearisation, so the 8-bit channels keep their resolution in the darks):
//   X = 0.4124 R + 0.3576 G + 0.1805 B,  Y = 0.2126 R + 0.7152 G + 0.0722 B,
//   Z = 0.0193 R + 0.1192 G + 0.9505 B
// bytes: X' = X * 255 / 0.9505, Y' = Y * 255, Z' = Z * 255 / 1.089 (white = 255, 255, 255), rounded
// to nearest. The inverse uses the exact inverse matrix and rounds to nearest; the byte
// quantisation costs at most 3 levels on a round trip (86 % of all colours within 1).
RgbQuad RgbToXyz(RgbQuad rgb);
RgbQuad XyzToRgb(RgbQuad xyz);

// Any space, by number; RGB is the identity. Unknown numbers act as RGB.
RgbQuad RgbToSpace(RgbQuad rgb, int space);
RgbQuad SpaceToRgb(RgbQuad c, int space);

// Splits: each destination given (null destinations are skipped) becomes an 8-bit image with the
// identity grey palette at the source's size and resolution, one byte per channel value; the
// destinations get no selection or alpha plane. Sources of any depth (a palette pixel is read as
// its entry's colour). Whole image; the selection is not consulted. A destination may be the
// source itself. Without pixels in the source: false with a text, and every destination is
// emptied. Progress and abort per row on the source (abort: false, destinations unchanged).
bool SplitRGB(RasterImage& src, RasterImage* red, RasterImage* green, RasterImage* blue);
bool SplitYUV(RasterImage& src, RasterImage* y, RasterImage* u, RasterImage* v);
bool SplitHSL(RasterImage& src, RasterImage* h, RasterImage* s, RasterImage* l);
bool SplitYIQ(RasterImage& src, RasterImage* y, RasterImage* i, RasterImage* q);
bool SplitXYZ(RasterImage& src, RasterImage* x, RasterImage* y, RasterImage* z);
// C = 255 - R, M = 255 - G, Y = 255 - B, K = the grey level (R*306 + G*601 + B*117) >> 10 itself
// (white gives K 255, black K 0).
bool SplitCMYK(RasterImage& src, RasterImage* c, RasterImage* m, RasterImage* y, RasterImage* k);

// Combine: dst becomes a 24-bit image at c1's size whose pixel (x, y) is SpaceToRgb of the grey
// levels of c1, c2 and c3 at (x, y). c2, c3 and alpha are sampled at c1's size by the nearest
// pixel when their size differs (pixel centres matched: source column ((2x + 1) * w2) / (2 * w1));
// the channel images themselves are not changed. With alpha, dst gets an alpha plane of its
// grey levels. Channel images of any depth are read by their grey level (an 8-bit grey image by
// its index). dst takes c1's resolution; dst may be one of the channel images. False with a text
// (on dst) when c1, c2 or c3 is missing or has no pixels, or for an unknown space.
bool Combine(RasterImage& dst, const RasterImage* c1, const RasterImage* c2, const RasterImage* c3,
             const RasterImage* alpha, int space);

// The grey levels of row y of any image: the index of an 8-bit grey image, else
// (R*306 + G*601 + B*117) >> 10 of the pixel's colour. out holds Width() bytes.
void GreyRow(const RasterImage& img, int32_t y, uint8_t* out);
