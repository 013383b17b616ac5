// color_ops.h: colour operations of the imaging kit.
//
//   ApplyChannelTables   one 256-entry table per channel (the base of the tone operations)
//   ConvertColorSpace    pixels (or palette) from one colour space to another, packed
//   Colorize             HSL tint with a blend
//   Solarize             inverts the channels above a level, per channel or linked
//   ShiftChannels        adds offsets to red, green and blue
//   PseudoColorPalette   rainbow palette over the indices
//   Repair               edge-preserving smoothing per channel of a colour space
//
// Common rules:
//  1. 24-bit images change pixel by pixel, only inside the selection (all pixels without a
//     selection plane). Palette images change their palette entries instead, so the whole
//     picture changes whatever the selection (an 8-bit image with the identity grey palette
//     changes its indices where an operation says so, and then the selection counts).
//  2. The alpha plane, the selection plane and the fourth byte of palette entries are kept.
//  3. Rows run in parallel; progress per completed row; the abort flag stops the row loop and
//     the operation returns false (already finished rows stay changed).
//  4. Failures: false with a text (no pixels, bad argument); the image is unchanged.
//  5. Colour spaces are numbered as in channels.h: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// Every red, green and blue value v becomes red[v], green[v], blue[v].
//  - 24 bits: the selected pixels of the region (every pixel without a selection plane).
//  - 8 bits with the identity grey palette and three identical tables: the indices of the
//    selected pixels (the palette stays the grey ramp).
//  - other palette images: the palette entries, whole picture.
// An empty selection box changes nothing and returns true.
bool ApplyChannelTables(RasterImage& img, const uint8_t* red, const uint8_t* green, const uint8_t* blue);

// Converts every pixel (24 bits; the whole picture, the selection is not consulted) or every
// palette entry from space `from` to space `to`: SpaceToRgb then RgbToSpace. So
// ConvertColorSpace(img, 2, 0) leaves Y in the red byte, U in green and V in blue.
bool ConvertColorSpace(RasterImage& img, int to, int from);

// blend is clamped to 0..1.
//  - blend > 0.999: each colour keeps its HSL lightness and takes hue and saturation.
//  - otherwise b = trunc(blend * 256); tint = HslToRgb(hue, saturation, grey level of the
//    colour as lightness); each channel becomes (tint * b + v * (256 - b)) >> 8.
bool Colorize(RasterImage& img, uint8_t hue, uint8_t saturation, float blend);

// Unlinked: each channel v > level becomes 255 - v. Linked: all three channels of a colour whose
// grey level (R*306 + G*601 + B*117) >> 10 is above level. An 8-bit identity-grey image changes
// its selected indices (v > level -> 255 - v); other palette images their entries.
bool Solarize(RasterImage& img, uint8_t level, bool linked);

// Adds the offsets, clamping to 0..255.
bool ShiftChannels(RasterImage& img, int32_t red, int32_t green, int32_t blue);

// For a palette of n entries: entry i = HslToRgb(hue, 240, 120) with
// hue = trunc((255 div (n - 1)) * i * correction) modulo 256 (integer division first; the
// correction widened from float). Indices are untouched. False with a text without a palette.
bool PseudoColorPalette(RasterImage& img, float correction);

// Splits the picture into the three channels of `space`, smooths each channel `iterations`
// times (1..50) by regularised Perona-Malik anisotropic diffusion, and recombines them as a
// 24-bit image of the same size (a palette image comes back 24-bit; alpha and selection planes
// are kept). One iteration: I += 0.25 * sum over the 4 neighbours of c * (In - I), with the
// conductance c = 1 / (1 + (|Gn - G| / 15)^2) where G is I smoothed by a Gaussian of
// sigma = radius (no smoothing for radius < 0.1); borders reflect (no flow across them). The
// hue channel of HSL is circular: differences are taken modulo 256 into -128..127. Results are
// rounded to nearest. The whole picture; the selection is not consulted.
// radius: 0 to kMaxRepairRadius (20), else false with "Repair: the radius must be 0 to 20" (a
// larger sigma only flattens the gradients it is meant to steady, and the smoothing's cost grows
// with it: 1e8 would ask for gigabytes of taps). Progress over the iterations; the abort flag
// stops it between rows (false, the image unchanged).
inline constexpr float kMaxRepairRadius = 20.0f;
bool Repair(RasterImage& img, float radius, int iterations, int space);
