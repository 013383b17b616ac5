// threshold.h: black-and-white thresholds and the measures that choose their level.
//
//   ThresholdLevel      1-bit black and white: white where the grey level is above a level
//   ThresholdByMask     the same against a per-pixel level read from a threshold mask
//   ThresholdRecolor    paints one colour over the pixels on one side of a level (selection)
//   MeanGray            mean grey level of the selection box
//   OptimalThreshold    a level from the grey histogram of a box: Otsu, minimum error,
//                       maximum entropy, moment balance, or their mean
//   AdaptiveThreshold   optimal levels per square cell, blended with the global one, spread
//                       bilinearly into a threshold mask and applied with ThresholdByMask
//
// Grey level of a pixel: (red * 306 + green * 601 + blue * 117) >> 10 of its colour (palette
// images through their entry); the kit's GrayScale gives the same values as indices.
// Rows count from the bottom (row 0); a box {left, top, right, bottom} covers left <= x < right,
// bottom <= y < top.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// 4/8/24 bits become a 1-bit image (entry 0 black, entry 1 white, bit 1 = grey > level); a
// 1-bit image is left as it is (true). The whole picture is thresholded; the image takes over
// the new bitmap whole, so its selection, alpha plane and record settings (resolution, format
// id, transparency) are those of a new image. False without pixels, or with the text of the
// new bitmap when it cannot be made (the image is then 8-bit grey). Rows in parallel; after an
// abort the rows not reached are black.
bool ThresholdLevel(RasterImage& img, uint8_t level);

// As ThresholdLevel, white where the grey level is above the mask's palette index at the same
// (x, y). Checks in order: no pixels -> false; 1 bit -> true, unchanged; mask null -> false
// without a text; mask without pixels, without a grey palette or of another size -> "invalid
// ThresholdMask", false (the image is unchanged).
bool ThresholdByMask(RasterImage& img, const RasterImage* mask);

// Keeps depth and colours; inside the selection box (whole image without a selection plane)
// every selected pixel whose grey level g satisfies g < level (direction false) or g >= level
// (direction true) takes `colour` (24 bits: the colour; palette images: its nearest entry);
// with setAlpha and an alpha plane its alpha byte becomes colour.rgbReserved. A 1-bit image is
// left as it is (true). False only without pixels. Rows in parallel; the abort flag stops them.
bool ThresholdRecolor(RasterImage& img, uint8_t level, bool direction, RgbQuad colour, bool setAlpha);

// Mean grey level over the selection box (whole image without a selection plane; the plane's
// bytes are not consulted), summed in double, divided by the width and then the height, and
// returned in single precision. 0.0 without pixels or for an empty box. Writes progress, never
// reads the abort flag.
float MeanGray(RasterImage& img);

// Threshold level 0..255 of an 8-bit (grey) image over `box` (clipped; null = whole image),
// counting only pixels whose contrast-mask byte is not 0 when a mask is given. Methods: 1 Otsu,
// 2 Kittler-Illingworth, 3 maximum entropy, 4 moment balance, anything else their mean (see
// the notes in threshold.cpp). Results:
//  - 0 without pixels;
//  - -1 with "OptimalThreshold works only on 8 bit images" for other depths;
//  - -1 with "OptimalThreshold invalid ContrastMask" for a mask without pixels, without a grey
//    palette, not 8 bits or of another size;
//  - -1 without a text for a box outside the image or when nothing is counted.
// Neither progress nor the abort flag.
int32_t OptimalThreshold(RasterImage& img, int32_t method, const SelectionBox* box = nullptr,
                         const RasterImage* contrastMask = nullptr);

// Locally adaptive threshold: cells of boxSize x boxSize (at least 8), cell level =
// (1 - balance) * local + balance * global + bias, clamped 0..255 and truncated (balance is
// limited to 0..1, NaN counts as 0), spread bilinearly and applied with ThresholdByMask. The
// image becomes 8-bit grey first, then 1-bit. False without pixels; false with "AdaptiveThreshold
// invalid ContrastMask" for a mask without pixels, without a grey palette or of another size;
// false when OptimalThreshold fails (its text); false when a conversion fails.
bool AdaptiveThreshold(RasterImage& img, int32_t method, int32_t boxSize, const RasterImage* contrastMask,
                       int32_t bias, float balance);
