// tone.h: brightness, contrast, saturation and gamma of a RasterImage.
//
//   BrightnessContrast   tone table from a brightness and a contrast, through ApplyLookupTable
//   ApplyLookupTable     one 256-entry table on the selected pixels, the palette or every byte
//   Saturate             saturation through HSL or the colour differences of YUV
//   Gamma                gamma table through ApplyLookupTable
//   GammaPerChannel      one gamma table per channel
//
// All change the image in place and keep its selection and alpha planes.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// table[i] = v truncated toward zero and clamped to 0..255, where
// v = (100 + contrast) * c * (i - 128) + (brightness + 128) + 0.5 and c is the single-precision
// value nearest 0.01 (0.009999999776482582), multiplied into (100 + contrast) first (note 1 of
// tone.cpp). Returns ApplyLookupTable(table); false without pixels.
bool BrightnessContrast(RasterImage& img, int32_t brightness, int32_t contrast);

// Depths and paths:
//  - 8 bits, identity grey palette, selection plane: the indices of the selected pixels of the
//    selection box through the table; an empty box returns false. Progress per row.
//  - any other palette image: the red, green and blue of every palette entry through the table
//    (fourth byte kept); when the palette was a grey ramp the image is then converted with
//    GrayScale (indices follow the new grey values; a 4-bit ramp becomes 8-bit). The selection
//    is not consulted: the whole picture changes.
//  - 24 bits with a selection plane: red, green and blue of the selected pixels of the box;
//    an empty box returns false. Progress per row.
//  - 24 bits without: every byte of the pixel area (row padding included). No progress.
// Never reads the abort flag. False without pixels or without a table (no text).
bool ApplyLookupTable(RasterImage& img, const uint8_t* table);

// colourSpace 1 (HSL): the saturation byte s -> clamp(s + amount, 0, 255).
// colourSpace 2 (YUV): U and V -> trunc(((100 + amount) * (v - 128)) * c + 128.5) clamped, with
// the integer product formed first and c the single-precision 0.01 as above.
// Each selected pixel of the region (selection box with a plane, else the picture) is read with
// its colour, converted (RgbToHsl / RgbToYuv), changed, converted back and written without
// touching alpha (a palette image stores the nearest palette entry). Rows in parallel; progress
// per row; the abort flag stops the loop (the result is still true).
// False without pixels or with an empty region (no text), or with another colour space
// ("Saturate: wrong colorspace", checked after the region).
bool Saturate(RasterImage& img, int32_t amount, int32_t colourSpace);

// t(i) = trunc(i^(1/g) / (255^(1/g) / 255)) clipped to 0..255 in double from the float g, that
// is 255 * (i / 255)^(1/g). Gamma applies t with ApplyLookupTable; GammaPerChannel applies one
// table per channel (ApplyChannelTables: selected pixels of a 24-bit image, else the palette;
// an identity-grey image with three equal corrections maps its indices). g <= 0 (any of the
// three) returns false with the text "Gamma: the correction must be greater than 0" and leaves
// the image unchanged; so does a g that is not a number. Every positive g has its table: where
// 255^(1/g) would pass the largest double (g below about 0.0078) the same value is taken
// through logarithms, and black stays black also for an infinite g (the limit of the rule).
bool Gamma(RasterImage& img, float gamma);
bool GammaPerChannel(RasterImage& img, float gammaRed, float gammaGreen, float gammaBlue);
