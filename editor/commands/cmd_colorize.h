// cmd_colorize.h: what the worker runs for Colorize and Gamma, with the parameters copied
// from the application's remembered values when the dialog closed.
//
//   ColorizeParams / RunColorize   mode 1 HSL tint, 2 solarize, anything else channel shift
//   GammaParams / RunGamma         one correction, or one per channel when independent
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

struct ColorizeParams {
    uint8_t mode = 0;
    uint8_t blend = 50;        // per cent; the tint takes blend x 0.01 in single precision
    uint8_t saturation = 12;
    uint8_t hue = 50;
    int32_t red = 50;
    int32_t green = 0;
    int32_t blue = -50;
    uint8_t solarizeLevel = 128;
    uint8_t solarizeLinked = 1;
};
bool RunColorize(RasterImage& img, const ColorizeParams& p);

struct GammaParams {
    float gamma = 1.23f;
    float red = 0.9f;
    float green = 1.1f;
    float blue = 1.2f;
    uint8_t independent = 0;
};
bool RunGamma(RasterImage& img, const GammaParams& p);
