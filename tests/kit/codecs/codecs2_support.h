// codecs2_support.h: what the tests of the second set of codecs share.
//
//   the codec functions (declared as the codec table declares them)
//   Encoded / DecodeInto   one codec function over a memory stream
//   MakePatternImage       a small image of any depth with a palette and distinct pixels
//   ExpectSameColours      every pixel's colour (and alpha) equal, with the first difference
//   ReadFile, WritePng     fixtures
#pragma once

#include "kit/codecs/codec_common.h"
#include "kit/raster_image.h"
#include "kit/raster_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kitcodec {
#define CODECS2_FUNCTIONS(Name)                                                             \
    bool Name##Probe(const uint8_t* head, size_t size);                                    \
    bool Name##Decode(RasterImage& img, RasterStream& stream);                             \
    bool Name##Encode(RasterImage& img, RasterStream& stream);
CODECS2_FUNCTIONS(Tga)
CODECS2_FUNCTIONS(Pcx)
CODECS2_FUNCTIONS(Wbmp)
CODECS2_FUNCTIONS(Jp2)
CODECS2_FUNCTIONS(Jpc)
CODECS2_FUNCTIONS(Pgx)
CODECS2_FUNCTIONS(Pnm)
CODECS2_FUNCTIONS(Ras)
CODECS2_FUNCTIONS(Mng)
CODECS2_FUNCTIONS(Raw)
CODECS2_FUNCTIONS(Psd)
CODECS2_FUNCTIONS(Wmf)
CODECS2_FUNCTIONS(Ska)
#undef CODECS2_FUNCTIONS
}  // namespace kitcodec

namespace codecs2 {

using DecodeFn = bool (*)(RasterImage&, RasterStream&);
using EncodeFn = bool (*)(RasterImage&, RasterStream&);
using ProbeFn = bool (*)(const uint8_t*, size_t);

inline std::vector<uint8_t> Encoded(EncodeFn encode, RasterImage& img)
{
    RasterMemoryFile memory;
    memory.OpenEmpty();
    img.ClearLastError();
    if (!encode(img, memory)) {
        ADD_FAILURE() << "encode failed: " << img.LastErrorText();
        return {};
    }
    return memory.TakeBuffer();
}

// As the codec table runs a decode: record reset first, bitmap dropped on failure, and a
// failure must leave a text.
inline bool DecodeInto(DecodeFn decode, const std::vector<uint8_t>& bytes, RasterImage& img)
{
    RasterMemoryFile memory(bytes.data(), bytes.size());
    kitcodec::PrepareDecode(img);
    if (decode(img, memory) && img.HasImage()) return true;
    img.Destroy();
    EXPECT_STRNE(img.LastErrorText(), "") << "a failed decode must leave a text";
    return false;
}

// Pixel (x, y) gets index (x * 7 + y * 3 + x * y) mod 2^bpp, or the matching colour at 24
// bits; the palette is a spread of distinct colours; with alpha, alpha = (x * 40 + y * 13).
inline std::unique_ptr<RasterImage> MakePatternImage(int32_t w, int32_t h, int bpp, bool alpha = false)
{
    auto img = std::make_unique<RasterImage>(w, h, bpp);
    if (bpp <= 8) {
        const uint32_t n = 1u << bpp;
        for (uint32_t i = 0; i < n; ++i)
            img->SetPaletteEntry(i, uint8_t(i * 37 + 5), uint8_t(255 - i * 11), uint8_t(i * 91 + 17), 0);
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = uint32_t(x * 7 + y * 3 + x * y);
            if (bpp <= 8) img->SetPixelIndexFast(x, y, uint8_t(v & ((1u << bpp) - 1)));
            else img->SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(v * 5), uint8_t(x * 29 + y), uint8_t(y * 17 + 3)));
        }
    if (alpha) {
        img->AlphaAllocate();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) img->SetAlphaAt(x, y, uint8_t(x * 40 + y * 13));
    }
    return img;
}

inline void ExpectSameColours(const RasterImage& expected, const RasterImage& actual, bool alpha = false)
{
    ASSERT_TRUE(actual.HasImage());
    ASSERT_EQ(expected.Width(), actual.Width());
    ASSERT_EQ(expected.Height(), actual.Height());
    for (int32_t y = 0; y < expected.Height(); ++y)
        for (int32_t x = 0; x < expected.Width(); ++x) {
            RgbQuad e = expected.PixelColorAtFast(x, y), a = actual.PixelColorAtFast(x, y);
            e.rgbReserved = a.rgbReserved = 0;
            if (!(e == a)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") from the bottom: expected "
                              << int(e.rgbRed) << "," << int(e.rgbGreen) << "," << int(e.rgbBlue) << " got "
                              << int(a.rgbRed) << "," << int(a.rgbGreen) << "," << int(a.rgbBlue);
                return;
            }
            if (alpha && expected.AlphaAt(x, y) != actual.AlphaAt(x, y)) {
                ADD_FAILURE() << "alpha at (" << x << ", " << y << "): expected " << int(expected.AlphaAt(x, y))
                              << " got " << int(actual.AlphaAt(x, y));
                return;
            }
        }
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string DataPath(const std::string& name)
{
    return std::string(SUITE_TEST_DATA) + "/" + name;
}

}  // namespace codecs2
