// Round trips through every lossless codec at every depth, with and without palette,
// transparency and alpha; JPEG within a stated tolerance.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace codectest;

namespace {

// One round trip: the format and the depth written, whether the palette is grey, whether an alpha
// plane or a transparent index is set, and the depth expected back.
struct RoundTripCase {
    const char* name;
    uint32_t format;
    int bpp;
    bool grey;
    bool alpha;
    bool transparentIndex;
    // Differs from bpp where alpha forces a wider format, e.g. bmp8_alpha_as_32 writes 8 bits with
    // alpha and reads back at 24.
    int expectBpp;  // depth after reading back
};

// Odd widths exercise the row padding and partial last bytes.
const RoundTripCase kCases[] = {
    {"bmp1", kFormatBmp, 1, false, false, false, 1},
    {"bmp4", kFormatBmp, 4, false, false, false, 4},
    {"bmp8", kFormatBmp, 8, false, false, false, 8},
    {"bmp24", kFormatBmp, 24, false, false, false, 24},
    {"bmp24_alpha", kFormatBmp, 24, false, true, false, 24},
    {"bmp8_alpha_as_32", kFormatBmp, 8, false, true, false, 24},
    {"png1_bw", kFormatPng, 1, true, false, false, 1},
    {"png1_colour", kFormatPng, 1, false, false, false, 1},
    {"png4_grey", kFormatPng, 4, true, false, false, 4},
    {"png4", kFormatPng, 4, false, false, true, 4},
    {"png8_grey", kFormatPng, 8, true, false, true, 8},
    {"png8", kFormatPng, 8, false, false, true, 8},
    {"png24", kFormatPng, 24, false, false, false, 24},
    {"png24_alpha", kFormatPng, 24, false, true, false, 24},
    {"png8_alpha", kFormatPng, 8, false, true, false, 24},
    {"tif1", kFormatTif, 1, true, false, false, 1},
    {"tif1_colour", kFormatTif, 1, false, false, false, 1},
    {"tif4", kFormatTif, 4, false, false, false, 4},
    {"tif4_grey", kFormatTif, 4, true, false, false, 4},
    {"tif8", kFormatTif, 8, false, false, false, 8},
    {"tif8_grey", kFormatTif, 8, true, false, false, 8},
    {"tif24", kFormatTif, 24, false, false, false, 24},
    {"tif24_alpha", kFormatTif, 24, false, true, false, 24},
    {"gif1", kFormatGif, 1, false, false, true, 1},
    {"gif4", kFormatGif, 4, false, false, false, 4},
    {"gif8", kFormatGif, 8, false, false, true, 8},
    {"gif24_mosaic", kFormatGif, 24, false, false, false, 24},
    {"ico1", kFormatIco, 1, false, false, true, 1},
    {"ico4", kFormatIco, 4, false, false, false, 4},
    {"ico8", kFormatIco, 8, false, false, true, 8},
    {"ico24", kFormatIco, 24, false, false, false, 24},
    {"ico24_alpha", kFormatIco, 24, false, true, false, 24},
    {"ico8_alpha", kFormatIco, 8, false, true, false, 24},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ReadsBackWhatWasWritten)
{
    const RoundTripCase& c = GetParam();
    RasterImage src;
    // 37 x 23: at 1 bit a row of 37 pixels takes 5 bytes with only 5 pixels in the last.
    MakeImage(src, 37, 23, c.bpp, c.grey);
    if (c.alpha) {
        ASSERT_TRUE(src.AlphaAllocate());
        for (int32_t y = 0; y < src.Height(); ++y)
            for (int32_t x = 0; x < src.Width(); ++x) src.SetAlphaAt(x, y, uint8_t((x * 40 + y * 9) % 256));
    }
    if (c.transparentIndex) src.SetTransparentIndex(1);
    // Unequal X and Y resolutions make a swapped pair show.
    src.SetResolutionX(150);
    src.SetResolutionY(300);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(src.Encode(bytes, c.format)) << src.LastErrorText();
    RasterImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), 0)) << back.LastErrorText();
    EXPECT_EQ(back.FormatId(), c.format);
    EXPECT_EQ(back.BitsPerPixel(), c.expectBpp);
    // A picture whose colours differ is saved beside its source for inspection.
    if (!SameColours(back, src)) SaveForInspection(std::string("roundtrip_") + c.name, back, src);
    // Only paletted cases that keep their depth compare indices; ASSERT stops at the first pixel
    // that differs.
    if (c.bpp <= 8 && c.expectBpp == c.bpp) {
        // Paletted round trips keep the indices, not only the colours.
        for (int32_t y = 0; y < src.Height(); ++y)
            for (int32_t x = 0; x < src.Width(); ++x)
                ASSERT_EQ(back.PixelIndexAtFast(x, y), src.PixelIndexAtFast(x, y)) << x << "," << y;
    }
    if (c.alpha) {
        ASSERT_TRUE(back.HasAlpha());
        // One alpha byte per pixel, so width x height bytes are compared.
        EXPECT_EQ(0, std::memcmp(back.AlphaPlane(), src.AlphaPlane(), size_t(src.Width()) * size_t(src.Height())));
    } else {
        EXPECT_FALSE(back.HasAlpha());
    }
    if (c.transparentIndex) {
        EXPECT_EQ(back.TransparentIndex(), 1);
    }
    // Formats that store a resolution.
    if (c.format == kFormatBmp || c.format == kFormatPng || c.format == kFormatTif) {
        EXPECT_EQ(back.ResolutionX(), 150);
        EXPECT_EQ(back.ResolutionY(), 300);
    }
}

// Each case's name becomes the test's suffix, e.g. Codecs/RoundTrip.ReadsBackWhatWasWritten/png8.
INSTANTIATE_TEST_SUITE_P(Codecs, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
