// image_fixtures.h: tiny images written inline for the imageops tests.
//
//   Rgb24          a 24-bit image from rows of 0xRRGGBB words, top row first as drawn
//   Grey8          an 8-bit identity-grey image from rows of grey levels, top row first
//   Indexed        a paletted image from rows of indices, top row first, with a palette
//   Coordinates    a 24-bit image whose pixel (x, y) is (x, y, x + y) as red, green, blue
//   Grid24 / GridIndex / GridGrey   the pixels back as rows, top row first, for comparisons
#pragma once

#include "kit/raster_image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fixtures {

using Rows = std::vector<std::vector<uint32_t>>;

inline RgbQuad Rgb(uint32_t rgb)
{
    return MakeRgbQuad(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

inline uint32_t Word(RgbQuad q)
{
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// rows[0] is the top row of the picture (storage row h - 1).
inline std::unique_ptr<RasterImage> Rgb24(const Rows& rows)
{
    const int32_t h = int32_t(rows.size()), w = int32_t(rows[0].size());
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) img->SetPixelColorAt(x, h - 1 - r, Rgb(rows[size_t(r)][size_t(x)]));
    return img;
}

inline std::unique_ptr<RasterImage> Indexed(int bpp, const std::vector<uint32_t>& palette, const Rows& rows)
{
    const int32_t h = int32_t(rows.size()), w = int32_t(rows[0].size());
    auto img = std::make_unique<RasterImage>(w, h, bpp);
    for (size_t i = 0; i < palette.size(); ++i) {
        const RgbQuad q = Rgb(palette[i]);
        img->SetPaletteEntry(uint32_t(i), q.rgbRed, q.rgbGreen, q.rgbBlue, uint8_t(palette[i] >> 24));
    }
    for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) img->SetPixelIndexAt(x, h - 1 - r, uint8_t(rows[size_t(r)][size_t(x)]));
    return img;
}

inline std::unique_ptr<RasterImage> Grey8(const Rows& rows)
{
    const int32_t h = int32_t(rows.size()), w = int32_t(rows[0].size());
    auto img = std::make_unique<RasterImage>(w, h, 8);
    img->SetGrayscalePalette();
    for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) img->SetPixelIndexAt(x, h - 1 - r, uint8_t(rows[size_t(r)][size_t(x)]));
    return img;
}

// Rows counted from the bottom, as stored; the editor's tests use it too.
inline std::unique_ptr<RasterImage> Coordinates(int w, int h)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x), uint8_t(y), uint8_t(x + y)));
    return img;
}

inline Rows Grid24(const RasterImage& img)
{
    Rows rows(size_t(img.Height()), std::vector<uint32_t>(size_t(img.Width())));
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            rows[size_t(img.Height() - 1 - y)][size_t(x)] = Word(img.PixelColorAt(x, y));
    return rows;
}

inline Rows GridIndex(const RasterImage& img)
{
    Rows rows(size_t(img.Height()), std::vector<uint32_t>(size_t(img.Width())));
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            rows[size_t(img.Height() - 1 - y)][size_t(x)] = img.PixelIndexAt(x, y);
    return rows;
}

inline Rows GridSelection(const RasterImage& img)
{
    Rows rows(size_t(img.Height()), std::vector<uint32_t>(size_t(img.Width())));
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            rows[size_t(img.Height() - 1 - y)][size_t(x)] = img.SelectionAt(x, y);
    return rows;
}

// A reproducible pseudo-random sequence (no dependence on the library's generators).
struct Lcg {
    uint32_t state;
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

}  // namespace fixtures
