// filters.h: neighbourhood filters and warps of the imaging kit.
//
//   Convolve        3 x 3 or 5 x 5 integer kernel with divisor and bias (border rule below)
//   Median          median of the window, per channel
//   Erode, Dilate   minimum / maximum of the window, per channel
//   Edge            non-linear edge picture: 255 - (max - min) of the window, per channel
//   Noise           uniform luminance noise, reproducible
//   Contour         dark contour lines on white: 255 - (centre - min of the 3 x 3 window)
//   Jitter          each pixel takes a random pixel of its neighbourhood, reproducible
//   Trace           outlines of the regions of one colour
//   TextBlur        turns hard steps (text strokes) into short ramps, rows and/or columns
//   RemoveRedEye    pulls red down towards the other two channels
//   CircleWarp      punch, pinch, twirl, cylinder and "bathroom window" warps
//
// Common rules of this file:
//  1. Depths: 24-bit images work per channel on the bytes; 8-bit images with the identity grey
//     palette work on the indices (they are the grey levels); other palette images (1, 4, 8 bits)
//     are filtered as a 24-bit working copy and every changed pixel gets its nearest palette
//     entry (the lowest index on ties).
//  2. Every output pixel is computed from the unchanged input picture; only pixels inside the
//     selection change (the whole image without a selection plane). The alpha plane is kept as is.
//  3. Rows run in parallel. Progress is written as rows complete; the abort flag is read per row
//     and stops the operation, which then returns false (rows not reached keep their values).
//  4. Windows of an even size k reach k/2 pixels back and k/2 - 1 forward (k = 2: the pixel and
//     its left / lower neighbour); odd sizes are centred. Taps outside the picture are left out.
//  5. Kernel cells are given row by row with the first row at the top of the picture (rows are
//     stored bottom-up, so the first kernel row meets the row above the pixel).
//  6. Failures: false with a text for a missing bitmap or a bad argument; the image is unchanged.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// Convolution with a size x size kernel (size 3 or 5), per channel.
// For each pixel: S = sum of cell * value over the taps inside the picture, W = sum of those
// cells, T = sum of all cells. Result, in this order:
//   divisor 0 or W 0  ->  offset + S
//   W == T            ->  offset + S / divisor
//   otherwise         ->  offset + S * T / (divisor * W)
// with C integer division (toward zero; a negative divisor is taken as it is), then clamped to
// 0..255. So a kernel summing to 0 (edge, emboss) gives offset + S and 0 where taps fall outside
// with offset 0, and a box kernel gives the truncated mean of the taps inside the picture.
// Cells, divisor and offset may be any int: the products are formed wide enough that nothing
// overflows (all cells 1e8 on white still give 255).
bool Convolve(RasterImage& img, const int32_t* kernel, int size, int32_t divisor, int32_t offset);

// Median of the size x size window (size >= 1; taps inside the picture only; with an even
// count of taps the upper of the two middle values).
bool Median(RasterImage& img, int size);
// Minimum (Erode) or maximum (Dilate) of the size x size window (size >= 1).
bool Erode(RasterImage& img, int size);
bool Dilate(RasterImage& img, int size);
// 255 - (max - min) of the size x size window (size >= 1): flat areas white, edges dark.
bool Edge(RasterImage& img, int size);

// Adds one uniform random offset n in [-level, level] to the three channels of each pixel,
// clamped. The generator is seeded by the pixel position, so a run is reproducible and the
// same on any number of threads. level <= 0 changes nothing.
bool Noise(RasterImage& img, int level);

// 255 - (centre - min of the 3 x 3 window), per channel.
bool Contour(RasterImage& img);

// Each pixel takes the input pixel at (x + dx, y + dy), dx and dy uniform in [-radius, radius]
// from a position-seeded generator, clamped to the picture. radius <= 0 changes nothing.
bool Jitter(RasterImage& img, int radius);

// Pixels whose colour equals objectColour (red, green, blue) form regions. A region pixel with a
// 4-neighbour inside the picture of another colour takes traceColour; the region's inner pixels
// become white; pixels of other colours stay. Black and black turn filled black shapes into
// their black outlines.
bool Trace(RasterImage& img, RgbQuad objectColour, RgbQuad traceColour);

// Smooths hard steps: where two neighbours (along a row with blurRows, along a column with
// blurColumns) differ in grey level by threshold or more, the pixels on either side within
// maxDepth pixels move towards the other side by delta / (2 * decay^(k+1)) (k = distance from
// the step, delta = the channel's difference across it). Contributions add up; the result is
// rounded to nearest and clamped. The column pass reads the result of the row pass.
// decay >= 1. With dest the image is unchanged and dest receives the result.
bool TextBlur(RasterImage& img, int threshold, int decay, int maxDepth, bool blurRows,
              bool blurColumns, RasterImage* dest = nullptr);

// In each selected pixel whose red exceeds both green and blue,
// red -= trunc(strength * (red - max(green, blue))), strength clamped to 0..1 (NaN counts as 0).
bool RemoveRedEye(RasterImage& img, float strength);

// Warps around the centre of the region (the selection box, else the picture), by inverse
// mapping with bilinear sampling (pixel centres at integer coordinates, positions outside the
// picture clamped to its edge). radius 0 = half the region's smaller side. s = amount / 100:
//   0 punch:    source radius R * t^(1 + s), t = r / R  (the centre bulges)
//   1 pinch:    source radius R * t^(1 / (1 + s))       (the centre shrinks)
//   2 twirl:    source angle a + s * pi * (1 - t)^2
//   3 cylinder: x' = cx + hw * ((1 - s) u + s * (2 / pi) asin u), u = (x - cx) / hw, hw = half width
//   4 bathroom: x' = x + amount * (((x - left) mod 8) - 4)  (amount in pixels, not percent)
// Types 0 to 2 change only pixels with r < R. s is clamped to >= 0 (to 0..1 for the cylinder).
bool CircleWarp(RasterImage& img, int type, int32_t radius, double amount);
