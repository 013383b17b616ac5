// TIFF pages whose strips are compressed on several threads: the same file as on one thread,
// byte for byte, for every layout the encoder writes (Deflate stays on one thread and must
// not change either); the pixels read back; failures of the stream stop the threads and say so.
#include "codec_test_util.h"
#include "kit/row_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace codectest;

namespace {

struct StripCase {
    const char* name;
    int32_t w, h;
    int bpp;
    bool grey;
    bool alpha;
    uint32_t compression;  // the TIFF option word
};

// Each page holds well over the row threads' minimum of work, in several runs of strips.
const StripCase kStripCases[] = {
    {"rgb_lzw", 900, 700, 24, false, false, 5},
    {"rgb_odd_width_lzw", 1001, 333, 24, false, false, 5},
    {"rgb_deflate", 700, 500, 24, false, false, 8},
    {"rgba_lzw", 520, 410, 24, false, true, 5},
    {"grey_lzw", 1500, 900, 8, true, false, 5},
    {"palette_lzw", 1400, 800, 8, false, false, 5},
    {"bilevel_lzw", 4000, 1200, 1, true, false, 5},
};

// Smooth areas and noise, so that the strips compress to different lengths.
void Fill(RasterImage& img, const StripCase& c)
{
    MakeImage(img, c.w, c.h, c.bpp, c.grey);
    uint32_t seed = 5;
    for (int32_t y = 0; y < c.h; ++y) {
        uint8_t* row = img.Row(y);
        const size_t bytes = c.bpp == 24 ? size_t(c.w) * 3 : (size_t(c.w) * c.bpp + 7) / 8;
        for (size_t i = 0; i < bytes; ++i) {
            seed = seed * 1103515245u + 12345u;
            if ((y / 50) % 2) row[i] = uint8_t(seed >> 24);
        }
    }
    if (c.alpha) {
        ASSERT_TRUE(img.AlphaAllocate());
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) img.SetAlphaAt(x, y, uint8_t(x * 3 + y));
    }
    img.SetFormatOptions(c.compression, kFormatTif);
}

std::vector<uint8_t> EncodeOn(RasterImage& img, int threads)
{
    kitops::SetRowThreads(threads);
    std::vector<uint8_t> out;
    EXPECT_TRUE(img.Encode(out, kFormatTif)) << img.LastErrorText();
    kitops::SetRowThreads(0);
    return out;
}

class TiffStrips : public ::testing::TestWithParam<StripCase> {};

TEST_P(TiffStrips, SameFileOnOneThreadAndManyAndThePixelsReadBack)
{
    const StripCase& c = GetParam();
    RasterImage img;
    Fill(img, c);
    const std::vector<uint8_t> serial = EncodeOn(img, 1);
    const std::vector<uint8_t> parallel = EncodeOn(img, 4);
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(serial.size(), parallel.size());
    EXPECT_TRUE(serial == parallel);

    RasterImage back;
    ASSERT_TRUE(back.Decode(parallel.data(), parallel.size(), kFormatTif)) << back.LastErrorText();
    ASSERT_EQ(back.Width(), c.w);
    ASSERT_EQ(back.Height(), c.h);
    EXPECT_EQ(back.BitsPerPixel(), c.bpp);
    if (c.bpp == 24) {
        EXPECT_EQ(std::memcmp(back.Bits(), img.Bits(), img.ImageSize()), 0);
    } else {
        EXPECT_TRUE(SameColours(back, img));
    }
    if (c.alpha) {
        ASSERT_TRUE(back.HasAlpha());
        EXPECT_EQ(std::memcmp(back.AlphaPlane(), img.AlphaPlane(), size_t(c.w) * size_t(c.h)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffStrips, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiffStripsFailure, AStreamThatRefusesWritesFailsWithATextOnAnyThreadCount)
{
    RasterImage img;
    Fill(img, kStripCases[0]);
    uint8_t readOnly[16] = {};
    for (int threads : {1, 4}) {
        kitops::SetRowThreads(threads);
        RasterMemoryFile stream(readOnly, sizeof readOnly);
        EXPECT_FALSE(img.Encode(stream, kFormatTif));
        EXPECT_NE(img.LastErrorText()[0], 0);
        kitops::SetRowThreads(0);
    }
}

TEST(TiffStripsFailure, TheAbortFlagStopsTheThreads)
{
    RasterImage img;
    Fill(img, kStripCases[0]);
    img.SetAbortFlag(1);
    kitops::SetRowThreads(4);
    std::vector<uint8_t> out;
    EXPECT_FALSE(img.Encode(out, kFormatTif));
    kitops::SetRowThreads(0);
    EXPECT_STREQ(img.LastErrorText(), "TIFF: stopped");
}

}  // namespace
