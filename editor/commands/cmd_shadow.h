// cmd_shadow.h: Add Shadow, the computation apart from its handler so that tests run it.
//
//   ShadowParams      the seven remembered parameters
//   MakeShadowImage   the picture with its drop shadow, as a new 24-bit image
//   ShadowPaletteEntry  the colour of one mask value
#pragma once

#include "kit/raster_image.h"

#include <cstdint>
#include <memory>
#include <string>

struct ShadowParams {
    int32_t offsetX = -5;
    int32_t offsetY = 5;
    uint8_t radius = 7;
    ColorRef shadow = 0x000000;
    ColorRef background = 0xFFFFFF;
    uint8_t intensity = 128;
    bool relative = false;
};

// Entry 255 - i of the mask's palette: per channel b + ((s - b) * intensity * i) >> 16 (the
// shift rounds down, also below 0), alpha 0. So mask value 255 shows the background colour.
RgbQuad ShadowPaletteEntry(RgbQuad shadow, RgbQuad background, uint8_t intensity, int i);

// From a copy of src (pixels, selection, alpha) raised to 24 bits:
//  1. mask M = 255 where the picture shows the background colour, 0 elsewhere (the copy's
//     selection cleared, the pixels of that colour marked, the selection made a grey image);
//  2. relative: M |= the grey levels of the picture (lighter parts cast a lighter shadow);
//  3. M blurred with GaussianSmooth(radius);
//  4. M's palette through ShadowPaletteEntry;
//  5. the copy's background colour made transparent, M mixed in with "SrcCopy" at the offset
//     (rows from the bottom): transparent pixels (that colour, or alpha 0) take M's colour;
//     then its transparency switched off.
// Each of these steps fails only when an image or plane it needs cannot be had (memory
// short); then the result is null and error holds the kit's text. A picture without pixels
// gives null as well.
std::unique_ptr<RasterImage> MakeShadowImage(const RasterImage& src, const ShadowParams& p,
                                             std::string* error = nullptr);
