// golden_support.h: pictures and fingerprints for the tests that pin an operation's exact output.
//
//   GoldenPhoto      a 24-bit photo-like picture: soft gradients, noise, hard shapes, fine lines
//   GoldenPage       an 8-bit grey scanned page: paper noise, lines of "text", a grey photo box
//   Fingerprint      FNV-1a of the size, depth, palette and every pixel byte of each row
//   Case, CheckCase  a named operation on one of the pictures with its fingerprint, run on one
//                    thread and on all
//
// The fast paths of the operations (vectors, tables, threads) must give the same bytes as the
// plain arithmetic the operations describe; the fingerprints were taken from that plain form.
// The sizes are odd so that rows end inside a vector, and large enough that the row loops run
// on several threads.
#pragma once

#include "kit/raster_image.h"
#include "kit/row_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace golden {

inline RasterImage GoldenPhoto(int32_t w = 613, int32_t h = 419)
{
    RasterImage img(w, h, 24);
    uint32_t seed = 77;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 24) & 31) - 16;
            int b = x * 255 / w, g = y * 255 / h, r = ((x + 2 * y) / 3) & 0xFF;
            if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 5) * (h / 5)) r = 230, g = 40, b = 20;
            if (x > 2 * w / 3 && x < 2 * w / 3 + 60 && y > 40 && y < h - 40) r = g = b = 10;
            if (y % 37 == 0 || x % 53 == 0) r = g = b = 250;
            auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
            row[3 * x] = clamp(b + noise);
            row[3 * x + 1] = clamp(g + noise / 2);
            row[3 * x + 2] = clamp(r - noise);
        }
    }
    return img;
}

inline RasterImage GoldenPage(int32_t w = 1201, int32_t h = 877)
{
    RasterImage img(w, h, 8);
    img.SetGrayscalePalette();
    uint32_t seed = 4242;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img.Row(y);
        const int32_t line = (h - 1 - y) % 24;  // text lines from the top
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int v = 236 + int((seed >> 27) & 15);                        // paper
            const bool inText = line >= 6 && line < 18 && x > 60 && x < w - 60;
            if (inText && ((x / 7 + line / 3 + y / 24) % 5) < 2) v = 20 + int((seed >> 20) & 31);  // strokes
            if (x > w / 2 && x < w / 2 + 300 && y > h / 3 && y < h / 3 + 200) v = (x * 3 + y) % 256;  // photo
            row[x] = uint8_t(v > 255 ? 255 : v);
        }
    }
    return img;
}

inline uint64_t Fnv(uint64_t hash, const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

inline std::string Fingerprint(const RasterImage& img)
{
    uint64_t hash = 14695981039346656037ull;
    const int32_t dims[3] = {img.Width(), img.Height(), img.BitsPerPixel()};
    hash = Fnv(hash, dims, sizeof(dims));
    for (uint32_t i = 0; i < img.PaletteColorCount(); ++i) {
        const RgbQuad c = img.PaletteEntry(i);
        const uint8_t q[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
        hash = Fnv(hash, q, 3);
    }
    const size_t bytes = (size_t(img.Width()) * size_t(img.BitsPerPixel()) + 7) / 8;
    for (int32_t y = 0; y < img.Height(); ++y) hash = Fnv(hash, img.Row(y), bytes);
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

struct Case {
    const char* name;
    bool page;  // the grey page instead of the photo
    std::function<bool(RasterImage&)> op;
    const char* fingerprint;
};

inline std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Runs the case with setThreads(1) and setThreads(0) (the default count), then on the default
// count with the vector paths turned off, and expects the fingerprint each time; the defaults
// are set again at the end.
inline void CheckCase(const Case& c, const std::function<void(int)>& setThreads)
{
    struct Run {
        const char* what;
        int threads;
        bool vectors;
    };
    for (const Run& run : {Run{"one thread", 1, true}, Run{"all threads", 0, true}, Run{"plain loops", 0, false}}) {
        setThreads(run.threads);
        kitops::SetVectorUnits(run.vectors);
        RasterImage img = c.page ? GoldenPage() : GoldenPhoto();
        const bool ok = c.op(img);
        setThreads(0);
        kitops::SetVectorUnits(true);
        ASSERT_TRUE(ok) << run.what << ": " << img.LastErrorText();
        EXPECT_EQ(Fingerprint(img), c.fingerprint) << run.what;
    }
}

}  // namespace golden
