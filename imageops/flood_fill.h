// flood_fill.h: the tolerant flood fill of the fill tool and of Remove Selection.
//
//   FloodFill   paints the 4-connected region of similar colours around a start pixel and
//               can make it the selection
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// Paints, in place, the 4-connected region of selected pixels (every pixel without a
// selection plane) around (x, y) (rows from the bottom) whose values lie within `tolerance` of
// the start pixel's, with `fill` at `opacity` (255 opaque, 0 paints nothing). See the numbered
// notes in flood_fill.cpp for the ranges, the blends and the start pixel.
//
// Depths: 24-bit images are compared per channel. Images with an identity grey palette (entry
// i = (i, i, i), any depth) are compared and blended on their indices; other palette images
// too when tolerance is 0 and opacity 255; otherwise they are filled at 24 bits and brought
// back to their depth and palette with DecreaseBpp (nearest entry, no diffusion).
// The alpha plane is never changed.
//
// With `select`, every filled pixel inside the selection box gets `level` in the selection
// plane (a new plane, cleared and boxed to the whole image, when there is none), and the box
// is recomputed from the plane.
//
// Results: false without pixels, when the promotion fails, when the fill's memory or a new
// selection plane cannot be had (no text); true without any change when (x, y) is outside the
// picture or not selected; true after the fill.
bool FloodFill(RasterImage& img, int32_t x, int32_t y, RgbQuad fill, uint8_t tolerance, uint8_t opacity, bool select,
               uint8_t level);
