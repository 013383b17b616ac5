// decrease_bpp.h: colour-depth reduction and the standard palettes.
//
//   DecreaseBpp         1, 4 or 8 bits (or the same depth again) onto a given or the standard
//                       palette, optionally with the editor's own error diffusion
//   SetDefaultPalette   the standard palette of the image's depth
//   StandardPalette     the standard palette of a depth as a table (2, 16 or 256 entries)
//   SetDecreaseBppThreads   thread count of the diffusion (0 = automatic; tests compare 1 and many)
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// Converts img in place to targetBpp bits per pixel: 1, 4 or 8.
//
// Takes 1/4/8/24-bit images. Every pixel maps to its nearest entry (NearestPaletteIndex rule:
// squared RGB distance, lowest index on ties) of `palette` (its first importantColors entries,
// or 2^targetBpp when importantColors is 0; the entries not copied stay black) or, without a
// table, of the standard palette of targetBpp. With importantColors the result's
// biClrImportant is set, so the search only looks at that many entries.
//
// The selection plane (with its box) and the alpha plane are carried over but not consulted;
// every pixel is converted. The information record is the one the image had; layers and
// frames are dropped.
//
// Results:
//  - no bitmap: false, no text, unchanged;
//  - targetBpp above the current depth: false, "DecreaseBpp: target BPP greater than source
//    BPP", unchanged;
//  - same depth and importantColors 0, or the image's own biClrImportant non-zero and below
//    importantColors: true, unchanged; so is a 24-bit image asked for 24 bits, which has no
//    palette to reduce onto;
//  - any other target than 1, 4 or 8 (2, 16, ...): false, "DecreaseBpp: target BPP must be
//    1, 4 or 8", unchanged;
//  - the new bitmap cannot be made: false with its text, unchanged;
//  - otherwise true, also when the abort flag stopped the rows (rows not reached stay 0).
// Progress per row. See the numbered notes in decrease_bpp.cpp for the diffusion.
bool DecreaseBpp(RasterImage& img, uint32_t targetBpp, bool errorDiffusion,
                 const RgbQuad* palette = nullptr, uint32_t importantColors = 0);

// 1 bit: black, white. 4 bits: the 16 colours of the standard 16-colour table. 8 bits: the
// standard 256-colour table. Other depths (24) and images without a bitmap: nothing changes.
void SetDefaultPalette(RasterImage& img);

// Threads for the diffusion of large 24-bit pictures: 0 chooses by size and machine (the
// default), 1 forces the serial scan, more forces that many threads. The result is the same.
void SetDecreaseBppThreads(int threads);

// The standard table of 1, 4 or 8 bits (fourth bytes 0) into out, which holds 2^bpp entries.
// Returns the number of entries written (0 for other depths).
uint32_t StandardPalette(int bpp, RgbQuad* out);
