// fft.h: the two-dimensional Fourier transform of the imaging kit (over FFTW).
//
//   FFT2D   real and imaginary grey images in, real and imaginary (or magnitude and phase) out
#pragma once

#include "kit/raster_image.h"

// Transforms the complex picture whose real part is srcReal and imaginary part srcImag (either
// may be null, not both). host only receives the error text and the progress and is read for
// the abort flag; it may be an empty image.
//
// Notes:
//  1. Input: each source as an 8-bit grey image (GrayScale unless it is already 8-bit with the
//     identity grey palette), each level read as level - 128. A missing source is all zeros.
//  2. Working size: srcReal's (srcImag's without a real part). With forceFft, when either side is
//     not a power of two, each side becomes the smallest power of two not below it (100 x 60 ->
//     128 x 64). A source of another size is resampled to it bilinearly (source position
//     x * srcW / W, taps i and min(i + 1, srcW - 1), values truncated).
//  3. Rows, then columns, one-dimensional discrete Fourier transforms (FFTW; it computes the
//     exact DFT for every length, fast for powers of two and for other lengths alike).
//     direction 1 = forward (exponent -2 pi i k n / N), scaled by 1/N per pass, so the DC term
//     is the mean; direction -1 = inverse (exponent +), unscaled, so forward then inverse gives
//     the input back.
//  4. Output as 8-bit grey levels, clipped to 0..255 and truncated: without magnitude, real
//     128 + re * s and imaginary 128 + im * s; with magnitude, real s * (3 + ln |z|) (0 where
//     z = 0) and imaginary 128 + atan(im / re) * s (atan(im * 1e10) when re = 0).
//     s = max(W, H) / 16 for the forward transform, 16 / max(W, H) for the inverse, times 4
//     with magnitude.
//  5. Results go to dstReal / dstImag when given, else back into srcReal / srcImag (a missing
//     source's result is dropped). Each result becomes an 8-bit image with the identity grey
//     palette of W x H, without selection or alpha plane.
//  6. Rows and columns run in parallel; progress over both passes; the abort flag stops the
//     transform (false, images unchanged). False with a text on host: no source with pixels,
//     direction other than 1 or -1, memory.
//  7. A part (real or imaginary) whose size is at most 1e-12 of the largest part of the result
//     counts as 0: rounding leaves such residues where the exact transform has zeros (above
//     all for lengths that are not powers of two), and 128 + (-1e-16) x s would truncate to
//     127, and atan of a quotient of two residues would be noise. So every bin that is 0 in
//     exact arithmetic gives 128 (and phase 128, magnitude level 0) on every size.
bool FFT2D(RasterImage& host, RasterImage* srcReal, RasterImage* srcImag, RasterImage* dstReal,
           RasterImage* dstImag, int direction, bool forceFft, bool magnitude);
