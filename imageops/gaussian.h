// gaussian.h: the separable Gaussian blur and the two filters built on it.
//
//   MakeGaussianKernel   the odd, symmetric, normalised taps for a radius
//   MakeKernelLookup     products of taps and byte values, n rows of 256
//   BlurLine             one row or column through the kernel, ends renormalised
//   GaussianSmooth       blur of the picture (or of its selected part), rows then columns
//   SelectiveBlur        blur only where the picture is flat, edges kept
//   UnsharpMask          sharpen by pushing pixels away from their blurred values
//
// Depths: 24-bit images and 8-bit images with the identity grey palette are filtered as they
// are (3 bytes or 1 byte per pixel); every other image (1/4/8-bit palettes, also 1- and 4-bit
// grey ramps) is filtered at 24 bits and brought back to its depth and palette with DecreaseBpp
// (no diffusion, nearest entry). Rows count from the bottom.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>
#include <vector>

// The largest radius (either sign) the family takes: n = 2001 taps and a table of 2 MB. Above
// it, or for a radius that is not a finite number, the operations below return false with
// "<operation>: the radius must be a finite number between -1000 and 1000" before anything
// changes, where the kernel alone would grow with the radius without limit (1e9 asks for two
// billion taps).
inline constexpr float kMaxGaussianRadius = 1000.0f;
bool GaussianRadiusValid(float radius);

// Taps for radius (single precision): sd = |0.5 radius| + 0.25, R = 2 sd, n = 2 ceil(R - 0.5) + 1
// (at least 1). See the notes in gaussian.cpp. Returns n; kernel receives the n taps. A radius
// that GaussianRadiusValid refuses gives 0 and no taps.
int MakeGaussianKernel(float radius, std::vector<float>& kernel);

// n rows of 256 floats: entry k * 256 + v = v * kernel[k] in single precision.
std::vector<float> MakeKernelLookup(const float* kernel, int n);

// count pixels of step bytes each from src into dst; each byte position filtered on its own.
// Pixels whose kernel lies wholly on the line take the sum of the table entries; the others
// use the taps that fall on the line, renormalised to a sum of 1. Each result is stored as
// r + 0.5 truncated (limited to 255).
void BlurLine(const float* table, const float* kernel, int n, const uint8_t* src, uint8_t* dst, int32_t count,
              int step);

// Blurs the image, or with a destination writes the blurred picture there and leaves the image
// with its pixels (a promoted palette image is brought back too). Selected pixels only: with a
// selection plane every unselected pixel keeps its colour (alpha untouched). The result carries
// the image's record, selection and alpha planes. False without pixels, when the promotion to
// 24 bits fails, or with the text of a working copy that cannot be made. After an abort the
// passes stop and the call still returns true with a partly filtered picture.
bool GaussianSmooth(RasterImage& img, float radius, RasterImage* destination = nullptr);

// Deselects (in a working copy) every pixel whose 3 x 3 difference map (kit Convolve with
// -100 around 801, divisor 800, offset 128) leaves 128 +- threshold in any of red, green and
// blue, blurs with GaussianSmooth and gives the result the image's own selection state back
// (none when it had none). Into the destination when one is given. False without pixels, when
// the promotion or the convolution fails, or with a working copy's text.
bool SelectiveBlur(RasterImage& img, float radius, uint8_t threshold, RasterImage* destination = nullptr);

// Every component of every selected pixel of the selection box (whole image without a plane)
// becomes source + amount * (source - blurred), truncated and limited to 0..255, where
// |source - blurred| >= threshold, else the source value. A palette picture other than 8-bit
// grey is worked at 24 bits and brought back to its depth and palette. False without pixels,
// when the promotion or the blur fails, or (without a text) for an empty selection box, which is
// refused before anything changes: the picture keeps its pixels and its depth.
bool UnsharpMask(RasterImage& img, float radius, float amount, int32_t threshold);
