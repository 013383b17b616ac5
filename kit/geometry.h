// geometry.h: the imaging kit's geometry operations on a RasterImage.
//
//   RotateLeft, RotateRight   exact quarter turns, planes turned along        (rotate.cpp)
//   RotateByAngle             free rotation with an interpolation and an overflow rule
//   Resample                  nearest pixel (mode 1) or bilinear / area mean (mode 0)  (resample.cpp)
//   ResampleInterpolated      any interpolation kernel, averaging when shrinking
//   QIShrink                  exact area-averaging reduction
//   Skew                      shear about a pivot inside the selection         (skew_canvas.cpp)
//   ExpandCanvas              margins around the picture, filled with a colour
//   CropRotated               cut out a turned rectangle and straighten it
//   InterpolatedColorAt       the colour at a point between pixel centres       (interpolate.cpp)
//   SetGeometryThreads        thread count for the row loops (tests compare 1 with many)
//
// Mirror, Flip and Crop are members of RasterImage.
//
// Common rules (the numbered notes in the .cpp files refer to these):
//  G1. Coordinates are the kit's: x from the left, y from the bottom row (row 0). Pixel (i, j)
//      has its centre at the point (i, j); the picture covers [-0.5, w - 0.5) x [-0.5, h - 0.5).
//  G2. Interpolation methods (kInterp*): 1 nearest (the pixel whose square holds the point),
//      2 bilinear (triangle, radius 1), 3 cubic B-spline (radius 2, smooths), 4 Keys cubic
//      convolution with a = -0.5 (Catmull-Rom, radius 2), 5 Mitchell-Netravali with
//      B = C = 1/3 (radius 2, softer), 6 Lanczos with three lobes (radius 3), 8 Hermite
//      (2|d|^3 - 3|d|^2 + 1, radius 1). Any other number is refused by the operations.
//  G3. A sample is a weighted sum over the taps of the kernel on the picture extended to the
//      whole plane by the overflow rule: 2 background (every point outside is the background
//      colour), 3 transparent (as 2, with alpha 0 outside), 4 wrap (the picture repeats),
//      5 repeat the edge (coordinates clamped), 6 mirror (the picture reflected at its
//      borders, edge pixels doubled). Unknown numbers act as 2. With the bilinear kernel a
//      point one pixel or more beyond the last pixel centre is pure background and the last
//      pixel fades into it over that pixel, so rotated edges come out antialiased (wider
//      kernels reach further).
//  G3a. Positions are rounded to 1/256 pixel (n = floor(v * 256 + 0.5)); bilinear weights are
//      those 256ths, the other kernels use weights tabulated per 1/256 (see
//      geometry_internal.h for the exact arithmetic, which InterpolatedColorAt shares).
//  G4. Background colour (overflow 2 and 3): the image's transparent colour when it has a
//      transparent index (for a palette image the entry of that index); else the colour passed
//      (rotation, InterpolatedColorAt's replacement); else white. Its alpha is 0 for the
//      transparent colour, the passed colour's fourth byte, or 255 for white.
//  G5. Palette images keep their depth and palette. Nearest-pixel results copy indices; other
//      kernels interpolate colours and store the nearest palette entry (lowest index on ties).
//      An 8-bit image with the identity grey palette is interpolated on its indices directly,
//      which gives the same result faster.
//  G6. The alpha plane is resampled like a colour channel; the selection plane always by the
//      nearest pixel (it is a mask), then the selection box is recomputed. The information
//      record stays (quarter turns swap the horizontal and vertical resolution).
//  G7. dest null: the result replaces the image's bitmap and planes in place; its frames and
//      information record stay. dest given: the image is unchanged and dest receives the result
//      with a copy of the record (its own frames are dropped).
//  G8. Progress is written as rows complete and the abort flag is read per row; an aborted
//      operation returns false and leaves the image (or dest) unchanged. Rows run on several
//      threads; every output pixel depends only on the unchanged source, so the result is the
//      same for any number of threads.
#pragma once

#include "kit/raster_image.h"
#include "kit/raster_types.h"

#include <cstdint>

// Quarter turns, exact, in place. RotateRight turns clockwise as seen on screen: the top-left
// pixel lands top-right; RotateLeft the other way. 1/4/8/24 bits; both planes are turned
// along and the selection box is mapped; the resolutions swap. False with a text without an
// image or on an allocation failure.
bool RotateRight(RasterImage& img, RasterImage* dest = nullptr);
bool RotateLeft(RasterImage& img, RasterImage* dest = nullptr);

// Turns the picture by angleDegrees, positive clockwise on screen, about its centre.
// interpolation: G2 (1..6, 8). overflow: G3 for the parts of the result that come from outside
// the source. background: the colour of G4 (null: none passed). exactShortcut: an angle that
// is a whole number of quarter turns (after reduction modulo 360) gives the exact result of
// RotateRight / RotateLeft / a half turn / no change, whatever keepSize says. keepSize: the
// result has the source's width and height; otherwise the canvas grows (or shrinks) to the
// bounding box of the turned picture. Overflow 3 gives the result an alpha plane (255 inside).
// 1/4/8/24 bits (G5), planes as G6, dest as G7. False with a text for an unknown interpolation
// method, an oversized result or a failed allocation.
bool RotateByAngle(RasterImage& img, float angleDegrees, RasterImage* dest = nullptr,
                   int interpolation = kInterpBilinear, int overflow = kOverflowBackground,
                   const RgbQuad* background = nullptr, bool exactShortcut = true,
                   bool keepSize = true);

// New size width x height. mode 1: nearest pixel, destination (x, y) takes source
// ((2x + 1) * w / (2 * newW), ...) in integers. mode 0, per axis: an enlarging (or equal) axis
// interpolates linearly between the pixels at i = x * w / newW and min(i + 1, w - 1) with the
// fraction (x * w mod newW) / newW; a shrinking axis takes the area mean of the source pixels
// that the destination pixel covers, fractional pixels by their covered part. All in exact
// integers, divided once at the end: truncated when no axis shrinks (the form the adaptive
// threshold's mask enlargement relies on), rounded half up otherwise. Any other mode acts as 0.
// False WITHOUT a text for a width or height <= 0. 1/4/8/24 bits (G5), planes as G6, dest G7.
bool Resample(RasterImage& img, int32_t width, int32_t height, int mode = 0,
              RasterImage* dest = nullptr);

// New size with a kernel of G2 on pixel centres: destination x samples source
// (x + 0.5) * w / newW - 0.5. When an axis shrinks and averaging is allowed (disableAveraging
// false) the kernel is stretched by the reduction factor, so every source pixel counts;
// otherwise the kernel keeps its width. Taps outside the picture follow the overflow rule (G3;
// the editor passes 5). Method 1 is the nearest pixel of Resample mode 1. False WITHOUT a text
// for a width or height <= 0; with a text for an unknown method. 1/4/8/24 bits, G5-G8.
bool ResampleInterpolated(RasterImage& img, int32_t width, int32_t height,
                          int interpolation = kInterpBilinear, int overflow = kOverflowRepeat,
                          RasterImage* dest = nullptr, bool disableAveraging = false);

// Area-averaging reduction: each destination pixel is the exact mean of the source area it
// covers (fractional pixels weighted by their covered part), rounded to nearest. Refuses to
// enlarge: a width or height above the source's fails with "QIShrink can't enlarge image".
// force24: the result is 24-bit; otherwise palette images keep their depth (G5). False with a
// text for a size <= 0. Planes as G6, dest as G7.
bool QIShrink(RasterImage& img, int32_t width, int32_t height, RasterImage* dest = nullptr,
              bool force24 = false);

// Shear in place, same size. Inside the selection box (the whole picture without a
// selection), every selected pixel (x, y) takes the source colour at
// (x + slopeX * (y - pivotY), y + slopeY * (x - pivotX)), kit coordinates (G1). interpolate:
// bilinear with the background colour of G4 outside; otherwise the position truncated toward
// zero, background when that pixel lies outside. The alpha plane is sheared with the colours
// (background alpha of G4); the selection plane is unchanged. 1/4/8/24 bits (G5).
bool Skew(RasterImage& img, float slopeX, float slopeY, int32_t pivotX, int32_t pivotY,
          bool interpolate = true);

// A canvas of (w + left + right) x (h + top + bottom) with the picture after `left` columns and
// below `top` rows as seen on screen. The margins take `fill` (palette images: its nearest
// entry). The selection plane comes along (margins not selected, box moved); the alpha plane
// too, its margins taking fill's fourth byte. False WITHOUT a text for a negative margin; with a
// text for an oversized result. All margins 0: true, nothing changes. 1/4/8/24 bits, dest G7.
bool ExpandCanvas(RasterImage& img, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  RgbQuad fill, RasterImage* dest = nullptr);

// Cuts out the rectangle with corner (x, y) (y counted from the top of the picture) whose first
// side, `width` long, leaves the corner at angleRadians (measured on screen, y down, toward the
// second side clockwise) and whose second side is `height` long, and straightens it. Below
// 0.0002 radians (either sign) it is Crop(x, y, x + width, y + height). Otherwise result pixel
// (u, v) (v from the top) samples the source bilinearly at corner + u * side1 + v * side2;
// a rectangle whose corner pixels do not all lie inside the picture crops nothing (false with
// a text). Planes as G6, dest as G7.
bool CropRotated(RasterImage& img, int32_t x, int32_t y, int32_t width, int32_t height,
                 float angleRadians, RasterImage* dest = nullptr);

// The colour at (x, y) (G1), sampled with `method` (G2; an unknown method acts as bilinear)
// and `overflow` (G3), the background of G4 with `replacement` as the passed colour. The
// fourth byte is the interpolated alpha when the image has an alpha plane or overflow is 3,
// else 0. Black without an image.
RgbQuad InterpolatedColorAt(const RasterImage& img, double x, double y,
                            int method = kInterpBilinear, int overflow = kOverflowBackground,
                            const RgbQuad* replacement = nullptr);

// Threads the geometry row loops may use: 0 picks by the amount of work (the default), 1 runs
// serially. For tests that check that threading does not change results.
void SetGeometryThreads(int threads);
