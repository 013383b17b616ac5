// dither.h: the imaging kit's dithering to black and white.
//
//   Dither   any depth -> 1 bit per pixel (palette 0 black, 1 white) by one of ten methods
#pragma once

#include "kit/raster_image.h"

// Method numbers, as the editor's Dither dialog lists them.
enum DitherMethod : int {
    kDitherFloydSteinberg = 0,
    kDitherOrdered = 1,          // 4x4 clustered-dot screen
    kDitherBurkes = 2,
    kDitherStucki = 3,
    kDitherJarvisJudiceNinke = 4,
    kDitherSierra = 5,
    kDitherStevensonArce = 6,
    kDitherBayer4 = 7,
    kDitherBayer8 = 8,
    kDitherBayer16 = 9,
};

// Turns the picture into grey ((R * 306 + G * 601 + B * 117) >> 10 of each pixel's colour) and
// then into 1 bit per pixel with the palette black (index 0) and white (index 1), in place.
// A 1-bit image: true, nothing changes. Error diffusion runs over the picture as seen on
// screen, top row first, left to right; the ordered methods compare each pixel with a threshold
// matrix laid from the top-left corner. The selection and alpha planes and the information
// record stay. False with a text without an image, for an unknown method or when the new
// bitmap cannot be created; false after an abort (image unchanged).
bool Dither(RasterImage& img, int method);
