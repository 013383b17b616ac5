// geometry_test_support.h: tiny inline pictures and comparisons for the geometry and dither tests.
#pragma once

#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace geotest {

// A 24-bit picture whose pixel (x, y) (kit coordinates) is colour(x, y).
inline RasterImage Make24(int32_t w, int32_t h, const std::function<RgbQuad(int32_t, int32_t)>& colour)
{
    RasterImage img(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img.SetPixelColorFast(x, y, colour(x, y));
    return img;
}

// Distinct colours per pixel, so that every move of a pixel is visible.
inline RgbQuad Distinct(int32_t x, int32_t y)
{
    return MakeRgbQuad(uint8_t(10 + 20 * x), uint8_t(5 + 30 * y), uint8_t((x * 7 + y * 13) & 0xFF));
}

// A palette picture at bpp (1, 4, 8) with palette entry i = (i * 3, 255 - i, i * 7 mod 256)
// and index(x, y) as its pixels.
inline RasterImage MakeIndexed(int32_t w, int32_t h, int bpp, const std::function<uint8_t(int32_t, int32_t)>& index)
{
    RasterImage img(w, h, bpp);
    for (uint32_t i = 0; i < img.PaletteColorCount(); ++i)
        img.SetPaletteEntry(i, uint8_t(i * 3), uint8_t(255 - i), uint8_t((i * 7) & 0xFF));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img.SetPixelIndexFast(x, y, index(x, y));
    return img;
}

inline RasterImage MakeGrey8(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t)>& level)
{
    RasterImage img(w, h, 8);
    img.SetGrayscalePalette();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img.SetPixelIndexFast(x, y, level(x, y));
    return img;
}

inline std::string Describe(RgbQuad c)
{
    return "(" + std::to_string(c.rgbRed) + "," + std::to_string(c.rgbGreen) + "," +
           std::to_string(c.rgbBlue) + "," + std::to_string(c.rgbReserved) + ")";
}

// Same size, depth, palette and pixel bytes (indices for palette images).
inline ::testing::AssertionResult SamePicture(const RasterImage& a, const RasterImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitsPerPixel() != b.BitsPerPixel())
        return ::testing::AssertionFailure()
               << "size " << a.Width() << "x" << a.Height() << "x" << a.BitsPerPixel() << " vs "
               << b.Width() << "x" << b.Height() << "x" << b.BitsPerPixel();
    for (uint32_t i = 0; i < a.PaletteColorCount(); ++i)
        if (!(a.PaletteEntry(i) == b.PaletteEntry(i)))
            return ::testing::AssertionFailure() << "palette entry " << i << " differs";
    for (int32_t y = 0; y < a.Height(); ++y) {
        for (int32_t x = 0; x < a.Width(); ++x) {
            if (a.BitsPerPixel() == 24) {
                const RgbQuad ca = a.PixelColorAtFast(x, y), cb = b.PixelColorAtFast(x, y);
                if (!(ca == cb))
                    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") "
                                                         << Describe(ca) << " vs " << Describe(cb);
            } else if (a.PixelIndexAtFast(x, y) != b.PixelIndexAtFast(x, y)) {
                return ::testing::AssertionFailure() << "index at (" << x << "," << y << ") "
                                                     << int(a.PixelIndexAtFast(x, y)) << " vs "
                                                     << int(b.PixelIndexAtFast(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SamePlane(const uint8_t* a, const uint8_t* b, size_t n)
{
    if (!a || !b) return (a == b) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "plane missing";
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return ::testing::AssertionFailure() << "plane byte " << i << ": " << int(a[i]) << " vs " << int(b[i]);
    return ::testing::AssertionSuccess();
}

}  // namespace geotest
