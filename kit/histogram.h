// histogram.h: histograms and the histogram-driven tone operations of the imaging kit.
//
//   ComputeHistogram     red, green, blue and grey counts of the selected pixels
//   HistogramStretch     linear stretch: luminance (0), linked channels (1), each channel (2)
//   HistogramEqualize    equalises the luminance
//   HistogramNormalize   luminance moved to mean 128 and standard deviation 64
//   HistogramLog         logarithmic tone curve on each channel
//   HistogramRoot        square-root tone curve on each channel
//
// Rules:
//  1. Counting: only the pixels inside the selection (all without a selection plane); a palette
//     pixel counts with its entry's colour.
//  2. "Luminance" operations work on the Y of the kit's YUV (RgbToYuv): each colour goes to YUV,
//     its Y through the table, and back with YuvToRgb, so U and V (the colour) are kept. The
//     other operations put R, G and B through tables (ApplyChannelTables, so palette images
//     change their palette and 8-bit grey images their selected indices).
//  3. Luminance operations on palette images change the palette entries (whole picture); on an
//     8-bit identity-grey image they remap the selected indices (Y of a grey is its level).
//  4. All of them fail with a text without pixels; with an empty selection (nothing counted)
//     they change nothing and return true.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// Fills the given arrays (256 counts each; null arrays are skipped) after zeroing them.
// colourSpace 0 counts R, G, B; 1..4 count the three components of that space (channels.h)
// in the red, green and blue arrays. grey = (R*306 + G*601 + B*117) >> 10 of the colour in
// every space. Returns the largest count over the given arrays, 0 without pixels or selection.
// Does not write progress (the histogram panel calls it while a worker may run).
int32_t ComputeHistogram(const RasterImage& img, int32_t* red, int32_t* green, int32_t* blue, int32_t* grey,
                         int colourSpace = 0);

// Finds lo and hi: with threshold t > 0 the lowest and highest levels where the count summed
// from the dark end (light end) exceeds t * number of pixels; with t <= 0 the first and last
// non-empty levels. The map is v -> (v - lo) * 255 / (hi - lo), truncated and clamped; nothing
// changes when hi <= lo.
//   method 0: lo and hi of the luminance histogram, applied to Y (rule 2)
//   method 1: lo = the smallest of the three channels' lo, hi = the largest hi; one map on R, G, B
//   method 2: each channel its own lo, hi and map
bool HistogramStretch(RasterImage& img, int method, double threshold = 0.0);

// Y -> (cum(Y) - cum_min) * 255 / (N - cum_min), truncated, where cum is the cumulative
// luminance histogram, cum_min its first non-zero value and N the number of pixels (rule 2).
// Nothing changes when every pixel has the same Y.
bool HistogramEqualize(RasterImage& img);

// Y -> 128 + (Y - mean) * 64 / deviation, rounded to nearest and clamped, with the mean and
// standard deviation of the luminance histogram (rule 2). Nothing changes when the deviation is 0.
bool HistogramNormalize(RasterImage& img);

// v -> round(255 * ln(1 + v) / ln(256)) on R, G and B.
bool HistogramLog(RasterImage& img);

// v -> round(255 * sqrt(v / 255)) on R, G and B.
bool HistogramRoot(RasterImage& img);
