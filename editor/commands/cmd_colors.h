// cmd_colors.h: the worker cases and measures of the Colors menu's dialog commands, apart
// from the handlers so that tests run them on images directly.
//
//   DecreaseBppParams, RunDecreaseBpp   octree or standard palette, DecreaseBpp, then the
//                                       palette alpha and the transparent index mended
//   RunIncreaseBpp, RunDither           the kit's IncreaseBpp and Dither
//   ThresholdParams, RunThreshold       ThresholdRecolor (preserve) or ThresholdLevel
//   ThresholdSuggestions, MeasureThreshold   the three values the Threshold dialog shows
//   CountColors                         the distinct colours of an image (octree leaves)
//
// The handlers (OnDecreaseBpp, OnCountColors, OnIncreaseBpp, OnDither, OnThreshold of
// CPictrelDoc) live in cmd_colors.cpp.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

struct DecreaseBppParams {
    uint8_t bpp = 4;          // 1, 4 or 8
    bool optimized = true;    // the octree palette rather than the standard one
    bool errorDiffusion = false;
    int32_t colorLimit = 16;  // palette entries used, 2 to 256
};
// 1. Saves the transparent colour.
// 2. Optimized: 4 bits: a quantizer of colorLimit entries at 8 colour bits; 8 bits: at 8 bits
//    when the limit is 16 or less, else 7; its palette into a zero-filled table;
//    DecreaseBpp(depth, diffusion, table, limit). 1 bit: DecreaseBpp(1, diffusion, no table,
//    limit). Standard: DecreaseBpp(depth, diffusion, no table, 0).
// 3. Whatever the result: palette alpha off when no entry has a non-zero fourth byte; a
//    transparent index moves to the entry nearest the saved colour.
// The result is DecreaseBpp's (its text on failure).
bool RunDecreaseBpp(RasterImage& img, const DecreaseBppParams& p);

// IncreaseBpp(bpp). The kit fails without a text for an image deeper than asked; the case
// then leaves one, so the message box does not repeat an older failure.
bool RunIncreaseBpp(RasterImage& img, uint8_t bpp);
bool RunDither(RasterImage& img, uint8_t method);

struct ThresholdParams {
    uint8_t level = 128;
    bool preserve = false;
};
// preserve: ThresholdRecolor(level, direction true, white with alpha 0, set alpha): pixels of
// the selection at or above the level become white (and transparent where there is an alpha
// plane). Otherwise ThresholdLevel(level): the whole image becomes 1-bit black and white.
bool RunThreshold(RasterImage& img, const ThresholdParams& p);

struct ThresholdSuggestions {
    bool maskMade = false;     // false: "cannot create ContrastMask", no dialog
    uint8_t mean = 0;          // low byte of MeanGray over the selection box, truncated
    int32_t optimal = 0;       // OptimalThreshold(0) of the whole image (-1: none)
    int32_t optimalMask = 0;   // the same counting only pixels near edges
};
// The contrast mask: a pixels-only grey copy, convolved with -1 -1 -1 / -1 8 -1 / -1 -1 -1
// (divisor 1) and then the 3 x 3 box (divisor 9). The optimal levels come from the image
// itself when it has a grey palette, else from a grey copy. Reads the image only (MeanGray
// writes its progress field).
ThresholdSuggestions MeasureThreshold(RasterImage& img);

// The number of leaves of an octree of 16,777,216 entries at 8 colour bits over the image's
// bitmap: its distinct colours. -1 when the tree could not be built (no bitmap, or no memory
// for its nodes).
int64_t CountColors(const RasterImage& img);
