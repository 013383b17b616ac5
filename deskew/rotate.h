// rotate.h: turning a page back and cropping it upright.
//
//   RotatedCanvasSize     Round(|cos a| W + |sin a| H) x Round(|sin a| W + |cos a| H), ties to even
//   RotatePlain           nearest neighbour onto that canvas (bilevel corners black, colour 240 grey)
//   RotateAntialiased     bilinear onto the same canvas, background blended at the page edge;
//                         a bilevel page is thresholded at 128 and stays bilevel
//   FindCropSize          the i x m rectangle search of the crop (fast, identical to the brute force)
//   FindCropSizeBruteForce the plain double loop, kept as the reference for the tests
//   ImageResizeCentred    cut (or widen) to a new size around the centre
//   RotateAndCrop         turn with antialiasing, then cut to the upright rectangle
//   BilevelCornersWhite   the antialiased bilevel turn's decision for mixed neighbours (for the tests)
//   BilevelWordWhite      the same for a word of 64 targets at once (for the tests)
//
// Directions: x to the right, y downwards. A positive angle turns the picture counter-clockwise
// as displayed, about ((W - 1)/2, (H - 1)/2); an angle of exactly 0 leaves the picture untouched.
// All operations work in place on the picture and keep its resolution and grey flag.
#pragma once

#include "deskew/picture.h"

namespace dorvane {

struct CanvasSize {
    int32_t width = 0;
    int32_t height = 0;
};

CanvasSize RotatedCanvasSize(int32_t width, int32_t height, double angleDegrees);

// Plain rotation: every target pixel takes the source pixel found by rounding; targets whose
// source lies outside keep the fill, black for bilevel pictures and kBackgroundGrey for 24-bit.
void RotatePlain(Picture& pic, double angleDegrees);

// Antialiased rotation (bilinear inverse mapping, 8-bit fixed-point weights; samples outside the
// page take the background kBackgroundGrey, so the page edge blends into it). Bilevel pictures are
// interpolated as grey 0/255 and thresholded at 128, so they stay bilevel (and the background
// becomes white).
void RotateAntialiased(Picture& pic, double angleDegrees);

// For a page of W x H turned by angleDegrees: the first (i, m) in the order i = 1..N, m = 1..N
// (N = Trunc(sqrt(W^2 + H^2))) whose u = Trunc(i C + (i / r) S) is W-1, W or W+1 and whose
// v = Trunc(m C + (m r) S) is H-1, H or H+1, with r = i / m, C = cos e, S = sin e,
// e = |angle x pi / 180|; {0, 0} when no pair matches.
CanvasSize FindCropSize(int32_t width, int32_t height, double angleDegrees);
CanvasSize FindCropSizeBruteForce(int32_t width, int32_t height, double angleDegrees);

// Keeps columns from (old width - w) div 2 and rows from (old height - h) div 2 (truncating
// towards zero); areas outside the old picture take the background (bilevel: white). Does
// nothing when w or h is 0 or the size is unchanged.
void ImageResizeCentred(Picture& pic, int32_t w, int32_t h);

// Records W x H, turns with antialiasing, then ImageResizeCentred(FindCropSize(W, H, angle)).
// At angle 0 the picture is not turned but loses its last column and row.
void RotateAndCrop(Picture& pic, double angleDegrees);

// The antialiased turn's decision for a bilevel target whose four neighbours are not all alike:
// white when the white corners' bilinear weights reach half. code holds top left, top right,
// bottom left, bottom right in bits 3..0; fx and fy are the 8-bit fractions. Kept out of the
// walk only so that the tests can check it against the weighted sum.
bool BilevelCornersWhite(uint32_t code, uint32_t fx, uint32_t fy);

// The same decision for a word of 64 targets, the first in the top bits: corners holds the top
// left, top right, bottom left and bottom right neighbours of each, and target k has the fractions
// (fx0 + k stepX) >> 24 and (fy0 + k stepY) >> 24 (32-bit, wrapping). All-white neighbours give
// white, all-black black. Vectors where the processor allows, else one by one (for the tests).
uint64_t BilevelWordWhite(const uint64_t corners[4], uint32_t fx0, uint32_t fy0, uint32_t stepX, uint32_t stepY);

}  // namespace dorvane
