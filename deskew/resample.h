// resample.h: the resampling the skew search shrinks pages with.
//
//   BilinearPlan              per-axis source positions and weights (centre-aligned)
//   ResampleRgb24             bilevel, grey or 24-bit -> 24-bit of a new size (bilinear)
//   ResampleToGrey            the same, straight to the detector's grey raster
//   ShrinkBilevelPointSampled bilevel -> bilevel by point sampling, Trunc(x * (W / w))
//
// Notes:
//  1. Bilinear, centre-aligned: output x samples source sx = (x + 0.5) * (W / w) - 0.5, clamped to
//     0..W-1, between columns floor(sx) and floor(sx) + 1 (the last column repeats). Weights are
//     8-bit fixed point, Round((sx - floor(sx)) * 256); a value is
//     ((top * (256 - wy) + bottom * wy) + 32768) >> 16 with top/bottom = a * (256 - wx) + b * wx,
//     so the result does not depend on how rows are shared among threads.
//  2. A bilevel pixel counts as grey 0 (black) or 255 (white); a bilevel source thus becomes grey.
//  3. ResampleToGrey computes each channel exactly as ResampleRgb24 and then the detector's grey
//     (21 R + 71 G + 8 B) div 100, so it equals ToGreyWork(ResampleRgb24(...)).
//  4. From a bilevel or Grey8 page the three channels are equal and the grey of (v, v, v) is v; and a
//     target whose source pixels are all white is 255.
//  5. With bits p, q, r, t of 0 or 1 the blend of 255p, 255q, 255r, 255t is
//     (255 (T (256 - wy) + B wy) + 32768) >> 16 with T = p (256 - wx) + q wx and B likewise: the
//     same integers, the factor 255 taken out. T and B are looked up by their two bits per column.
//  6. Where eight neighbouring targets of a bilevel page read neighbouring source columns that lie
//     within eight source bytes, those bytes are read once per source row as a word and each
//     target's bit pair is shifted out of it; all eight are 255 (0) when the bits they read are all
//     white (black). Other runs read their bits one by one; the values are the same.
//  7. A run of note 6 whose bits are mixed has an AVX2 copy, taken where the processor has it and
//     the kit allows: the eight targets side by side in 32-bit lanes, each bit of a pair keeping
//     or clearing its weight (p (256 - wx) + q wx of note 5 with p, q of 0 or 1), then the same
//     products and shift; no value passes 255 x 65536 + 32768, so the lanes hold them exactly.
//     (Half of a Letter G4 page's shrink went to such runs.)
//  8. Tried and not kept (each no change within the noise on a Letter G4 page, whose shrink took
//     about 0.6 ms before note 7 and 0.5 ms after): the bilevel row loop reading the plan and the
//     width from locals instead of through the captured objects, which the compiler reloads
//     after every byte store; the source rows of the next target row asked for ahead of use; the
//     runs' colours decided without branches, uniform runs written at once and the mixed ones
//     listed and blended after.
#pragma once

#include "deskew/edge_map.h"
#include "deskew/picture.h"

namespace dorvane {

// w or h may be 0 (an empty result of the page's format); negative raises PictureError.
Picture ResampleRgb24(const Picture& page, int32_t w, int32_t h);
GreyRaster ResampleToGrey(const Picture& page, int32_t w, int32_t h);

// Pixel (x, y) of the result is the page's pixel (Trunc(x * (W / w)), Trunc(y * (H / h))), the
// ratios taken as doubles.
Picture ShrinkBilevelPointSampled(const Picture& page, int32_t w, int32_t h);

}  // namespace dorvane
