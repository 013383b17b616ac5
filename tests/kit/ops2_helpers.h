// ops2_helpers.h: tiny inline images for the tests of the kit's operations II.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

namespace ops2test {

// A 24-bit image; rgb lists the pixels row by row from the bottom row, three bytes R, G, B each.
inline std::unique_ptr<RasterImage> Rgb(int32_t w, int32_t h, std::initializer_list<int> rgb)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    auto it = rgb.begin();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int r = *it++, g = *it++, b = *it++;
            img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(r), uint8_t(g), uint8_t(b)));
        }
    return img;
}

// An 8-bit image with the identity grey palette; levels row by row from the bottom row.
inline std::unique_ptr<RasterImage> Grey(int32_t w, int32_t h, std::initializer_list<int> levels)
{
    auto img = std::make_unique<RasterImage>(w, h, 8);
    img->SetGrayscalePalette();
    auto it = levels.begin();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img->SetPixelIndexAt(x, y, uint8_t(*it++));
    return img;
}

inline std::unique_ptr<RasterImage> Flat(int32_t w, int32_t h, int bpp, uint8_t value)
{
    auto img = std::make_unique<RasterImage>(w, h, bpp);
    if (bpp == 8) img->SetGrayscalePalette();
    img->FillPixels(value);
    return img;
}

// Random 24-bit or grey 8-bit image, reproducible by seed.
inline std::unique_ptr<RasterImage> Random(int32_t w, int32_t h, int bpp, uint32_t seed)
{
    auto img = std::make_unique<RasterImage>(w, h, bpp);
    if (bpp == 8) img->SetGrayscalePalette();
    std::mt19937 gen(seed);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img->Row(y);
        for (int32_t i = 0; i < w * (bpp / 8); ++i) row[i] = uint8_t(gen());
    }
    return img;
}

inline int R(const RasterImage& img, int32_t x, int32_t y) { return img.PixelColorAt(x, y).rgbRed; }
inline int G(const RasterImage& img, int32_t x, int32_t y) { return img.PixelColorAt(x, y).rgbGreen; }
inline int B(const RasterImage& img, int32_t x, int32_t y) { return img.PixelColorAt(x, y).rgbBlue; }

// Channel byte c (0 = blue, 1 = green, 2 = red for 24 bits; 0 for grey) of pixel (x, y).
inline int At(const RasterImage& img, int32_t x, int32_t y, int c = 0)
{
    const int bytes = img.BitsPerPixel() / 8;
    return img.Row(y)[size_t(x) * size_t(bytes) + size_t(c)];
}

inline bool SamePixels(const RasterImage& a, const RasterImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitsPerPixel() != b.BitsPerPixel()) return false;
    const size_t bytes = size_t(a.Width()) * size_t(a.BitsPerPixel()) / 8;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (size_t i = 0; i < bytes; ++i)
            if (a.Row(y)[i] != b.Row(y)[i]) return false;
    return true;
}

// Selects the pixels for which pick(x, y) is true.
template <class F>
void Select(RasterImage& img, F pick)
{
    img.SelectionAllocate();
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            if (pick(x, y)) img.SelectionSetPixel(x, y, 255);
    img.SelectionRecomputeBounds();
}

}  // namespace ops2test
