// RasterImage: storage model, palette rules, selection box, planes across depth changes,
// copies, DIB blocks and the progress word across threads.
#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// One depth and width, with the stride, the bytes per row, that the image is expected to get.
struct DepthCase {
    const char* name;
    int bpp;
    int32_t width;
    uint32_t stride;
};

class PixelAddressing : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PixelAddressing, IndicesLandInTheirBitsAndPaddingStaysZero)
{
    const DepthCase c = GetParam();
    RasterImage img(c.width, 3, c.bpp);
    ASSERT_TRUE(img.HasImage()) << img.LastErrorText();
    // Rows are padded to a multiple of 4 bytes. For example, 1 bit at width 13 needs 2 bytes and
    // gets 4, and 24 bits at width 5 needs 15 and gets 16.
    EXPECT_EQ(img.Stride(), c.stride);
    EXPECT_EQ(img.Header().biSizeImage, c.stride * 3);
    // The size is a 40-byte header, 4 bytes per palette entry, and the pixel bytes of all 3 rows.
    EXPECT_EQ(img.DibSize(), 40 + img.PaletteColorCount() * 4 + c.stride * 3);
    if (c.bpp == 24) {
        img.SetPixelColorAt(c.width - 1, 2, MakeRgbQuad(10, 20, 30));
        const uint8_t* p = img.Row(2) + (c.width - 1) * 3;
        EXPECT_EQ(p[0], 30);  // blue first
        EXPECT_EQ(p[1], 20);
        EXPECT_EQ(p[2], 10);
    } else {
        const uint8_t maxIndex = uint8_t((1 << c.bpp) - 1);
        // Every even column gets the largest index. At 1 bit and width 13, the first byte reads 1
        // 0 1 0 1 0 1 0.
        for (int32_t x = 0; x < c.width; x += 2) img.SetPixelIndexAt(x, 1, maxIndex);
        for (int32_t x = 0; x < c.width; ++x)
            EXPECT_EQ(img.PixelIndexAt(x, 1), x % 2 == 0 ? maxIndex : 0) << "x=" << x;
        if (c.bpp == 1) {
            EXPECT_EQ(img.Row(1)[0], 0xAA);  // leftmost pixel in the top bit
        }
        if (c.bpp == 4) {
            EXPECT_EQ(img.Row(1)[0], 0xF0);  // even x in the high nibble
        }
    }
    // Padding bytes beyond the last pixel stay zero.
    const uint32_t used = (uint32_t(c.width) * uint32_t(c.bpp) + 7) / 8;
    for (int32_t y = 0; y < 3; ++y)
        for (uint32_t i = used; i < c.stride; ++i) EXPECT_EQ(img.Row(y)[i], 0) << "y=" << y;
    // Reads outside the picture give 0.
    EXPECT_EQ(img.PixelIndexAt(-1, 0), 0);
    EXPECT_EQ(img.PixelIndexAt(c.width, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, PixelAddressing,
    ::testing::Values(DepthCase{"one_bit_width_13", 1, 13, 4}, DepthCase{"one_bit_width_33", 1, 33, 8},
                      DepthCase{"four_bit_width_7", 4, 7, 4}, DepthCase{"four_bit_width_9", 4, 9, 8},
                      DepthCase{"eight_bit_width_5", 8, 5, 8}, DepthCase{"true_colour_width_3", 24, 3, 12},
                      DepthCase{"true_colour_width_5", 24, 5, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RasterImageCreate, RefusesBadSizesAndDepthsWithAText)
{
    RasterImage img;
    // A zero width is refused, with a non-empty error text.
    EXPECT_FALSE(img.Create(0, 5, 8));
    EXPECT_STRNE(img.LastErrorText(), "");
    EXPECT_FALSE(img.Create(5, 5, 7));
    // The 2^20 x 2^20 24-bit request is refused, like the zero width and the 7-bit depth.
    EXPECT_FALSE(img.Create(1 << 20, 1 << 20, 24));
    EXPECT_FALSE(img.HasImage());
    // A 32-bit request is stored as 24 bits per pixel. The defaults follow: 96 dpi, quality 90, no
    // transparent index, and option words of 0 for format ids 1 to 20.
    EXPECT_TRUE(img.Create(2, 2, 32));
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_EQ(img.ResolutionX(), 96);
    EXPECT_EQ(img.SaveQuality(), 90.0f);
    EXPECT_EQ(img.TransparentIndex(), -1);
    for (uint32_t id = 1; id <= 20; ++id) EXPECT_EQ(img.FormatOptions(id), 0u);
}

TEST(RasterImageCreate, HeaderOnlyRecordsTheSizeWithoutPixels)
{
    // What a decoder asked for the size only leaves: the size, depth, resolution and format,
    // no bitmap, no planes, no frames; a picture far beyond the pixel cap is still recorded.
    RasterImage img(4, 4, 8);
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetResolutionX(300);
    // The 2-bit request is recorded as 4 bits. The resolution set before the call survives it.
    ASSERT_TRUE(img.CreateHeaderOnly(1 << 20, 1 << 20, 2, 7));
    EXPECT_FALSE(img.HasImage());
    EXPECT_FALSE(img.HasAlpha());
    EXPECT_EQ(img.Width(), 1 << 20);
    EXPECT_EQ(img.Height(), 1 << 20);
    EXPECT_EQ(img.BitsPerPixel(), 4);
    EXPECT_EQ(img.PaletteColorCount(), 0u);
    EXPECT_EQ(img.ResolutionX(), 300);
    // 300 dpi divided by 0.0254 m per inch is 11 811.02, stored as 11811 pixels per metre.
    EXPECT_EQ(img.Header().biXPelsPerMeter, 11811);
    EXPECT_EQ(img.FormatId(), 7u);
    ASSERT_TRUE(img.CreateHeaderOnly(3, 2, 32));
    EXPECT_EQ(img.BitsPerPixel(), 24);
    // The same refusals as Create, and a refusal keeps what was recorded.
    EXPECT_FALSE(img.CreateHeaderOnly(0, 5, 8));
    EXPECT_STREQ(img.LastErrorText(), "Invalid image size");
    EXPECT_FALSE(img.CreateHeaderOnly(5, 5, 7));
    EXPECT_STREQ(img.LastErrorText(), "Unsupported bits per pixel");
    EXPECT_EQ(img.Width(), 3);
}

TEST(RasterImagePalette, GreyPaletteRule)
{
    RasterImage grey(4, 1, 8);
    for (uint32_t i = 0; i < 256; ++i) grey.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i));
    EXPECT_TRUE(grey.HasGrayPalette());
    // A single entry whose components differ is enough to end the grey rule.
    grey.SetPaletteEntry(200, 200, 200, 201);
    EXPECT_FALSE(grey.HasGrayPalette());

    RasterImage four(4, 1, 4);  // entries 0..15 as (i, i, i) count as grey too
    for (uint32_t i = 0; i < 16; ++i) four.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i));
    // Equal components are what counts, not a full 0..255 ramp.
    EXPECT_TRUE(four.HasGrayPalette());
    RasterImage colour(4, 1, 24);
    // A 24-bit image has no palette, so it never counts as grey.
    EXPECT_FALSE(colour.HasGrayPalette());
}

TEST(RasterImagePalette, NearestIndexTiesToTheLowestAndTheCacheFollowsPaletteChanges)
{
    RasterImage img(2, 2, 4);
    img.SetPaletteEntry(3, 10, 0, 0);
    img.SetPaletteEntry(5, 30, 0, 0);
    img.SetPaletteEntry(0, 255, 255, 255);
    for (uint32_t i = 6; i < 16; ++i) img.SetPaletteEntry(i, 255, 255, 255);
    // (20, 0, 0) is 100 away from entries 3 and 5; entries 1, 2 and 4 are black (400 away).
    EXPECT_EQ(img.NearestPaletteIndex(20, 0, 0), 3);
    img.SetPaletteEntry(3, 0, 0, 0);  // must invalidate the cached answer
    // Entry 3 is now black, 400 away, which leaves entry 5 alone at 100.
    EXPECT_EQ(img.NearestPaletteIndex(20, 0, 0), 5);
    img.SetImportantColors(5);  // only entries 0..4 count now
    // Among entries 0 to 4, entry 0 is white and entries 1 to 4 are black at 400, so the lowest of
    // them, 1, wins.
    EXPECT_EQ(img.NearestPaletteIndex(20, 0, 0), 1);
    EXPECT_EQ(img.NearestPaletteIndexUncached(MakeRgbQuad(20, 0, 0)), 1);
    img.SetPixelColorAt(1, 1, MakeRgbQuad(250, 250, 250));
    // A colour written to a paletted image becomes the nearest index within the important colours:
    // white entry 0.
    EXPECT_EQ(img.PixelIndexAt(1, 1), 0);
}

TEST(RasterImagePalette, ImportantColoursAreCappedByDepth)
{
    struct Row { int bpp; uint32_t n; uint32_t stored; } rows[] = {
        {1, 5, 2}, {4, 20, 16}, {8, 200, 200}, {8, 0, 0}, {8, 300, 0}, {4, 3, 3}};
    for (const Row& r : rows) {
        RasterImage img(1, 1, r.bpp);
        img.SetImportantColors(r.n);
        EXPECT_EQ(img.Header().biClrImportant, r.stored) << r.bpp << " bits, " << r.n;
        uint32_t inBlock;
        // Byte 36 of the 40-byte header holds the important-colour count, so the packed block must
        // follow the setter too.
        std::memcpy(&inBlock, img.DibBlock() + 36, 4);
        EXPECT_EQ(inBlock, r.stored);
    }
}

TEST(RasterImageSelection, BoxRules)
{
    RasterImage img(5, 4, 8);
    ASSERT_TRUE(img.SelectionAllocate());
    // The empty box is (width, 0, 0, height). A filled box lists the smallest x, one past the
    // largest y, one past the largest x, and the smallest y.
    EXPECT_EQ(img.SelectionBounds(), (SelectionBox{5, 0, 0, 4}));  // the empty box
    EXPECT_TRUE(img.SelectionBounds().IsEmpty());
    EXPECT_FALSE(img.SelectionContainsFast(1, 1));
    img.SelectionReset(255);
    EXPECT_EQ(img.SelectionBounds(), (SelectionBox{0, 4, 5, 0}));
    img.SelectionReset(0);
    EXPECT_EQ(img.SelectionBounds(), (SelectionBox{5, 0, 0, 4}));
    img.SelectionSetPixel(1, 2, 255);
    img.SelectionSetPixel(3, 0, 255);
    img.SelectionSetPixel(9, 9, 255);  // outside: ignored
    // SelectionSetPixel does not update the box, so it is recomputed here. Pixels (1, 2) and (3,
    // 0) give (1, 3, 4, 0).
    img.SelectionRecomputeBounds();
    EXPECT_EQ(img.SelectionBounds(), (SelectionBox{1, 3, 4, 0}));
    img.SelectionReset(0);
    img.SelectionFillRect(1, 2, 2, 1, 255);  // inclusive edges, rows from the bottom
    // SelectionFillRect updates the box itself: x 1..2 and y 1..2 give (1, 3, 3, 1).
    EXPECT_EQ(img.SelectionBounds(), (SelectionBox{1, 3, 3, 1}));
    EXPECT_TRUE(img.SelectionContainsFast(2, 2));
    EXPECT_FALSE(img.SelectionContainsFast(3, 2));
    img.SelectionDiscard();
    EXPECT_FALSE(img.HasSelection());
    EXPECT_TRUE(img.SelectionContainsFast(0, 0));  // no plane: everything is selected
}

TEST(RasterImageDepth, DepthChangesKeepPlanesBoxAndRecord)
{
    RasterImage img(3, 2, 4);
    img.SetPaletteEntry(1, 200, 100, 50);
    img.SetPixelIndexAt(2, 1, 1);
    img.SelectionAllocate();
    img.SelectionSetPixel(2, 1, 255);
    img.SelectionRecomputeBounds();
    img.AlphaAllocate();
    img.SetAlphaAt(0, 0, 7);
    img.SetTransparentIndex(1);
    img.SetResolutionX(300);
    img.SetFormatOptions(0x10, kFormatJpg);
    const SelectionBox box = img.SelectionBounds();

    // Going from 4 to 8 bits keeps the indices and palette entries 0 to 15.
    ASSERT_TRUE(img.IncreaseBpp(8));
    EXPECT_EQ(img.BitsPerPixel(), 8);
    EXPECT_EQ(img.PixelIndexAt(2, 1), 1);
    EXPECT_EQ(img.PaletteEntry(1), MakeRgbQuad(200, 100, 50));
    EXPECT_EQ(img.PaletteEntry(16), RgbQuad{});  // the new entries are black
    ASSERT_TRUE(img.IncreaseBpp(24));
    // At 24 bits, index 1 becomes the colour of palette entry 1.
    EXPECT_EQ(img.PixelColorAt(2, 1), MakeRgbQuad(200, 100, 50));
    EXPECT_FALSE(img.IncreaseBpp(8));  // deeper image: false without a text
    ASSERT_TRUE(img.GrayScale());
    EXPECT_EQ(img.BitsPerPixel(), 8);
    EXPECT_TRUE(img.HasGrayPalette());
    // The weights 306, 601 and 117 sum to 1024: (61200 + 60100 + 5850) >> 10 = 124.
    EXPECT_EQ(img.PixelIndexAt(2, 1), (200 * 306 + 100 * 601 + 50 * 117) >> 10);

    // Selection, alpha, transparent index, resolution and format options all survive the three
    // depth changes.
    EXPECT_TRUE(img.HasSelection());
    EXPECT_EQ(img.SelectionBounds(), box);
    EXPECT_EQ(img.SelectionAt(2, 1), 255);
    EXPECT_TRUE(img.HasAlpha());
    EXPECT_EQ(img.AlphaAt(0, 0), 7);
    EXPECT_EQ(img.TransparentIndex(), 1);
    EXPECT_EQ(img.ResolutionX(), 300);
    EXPECT_EQ(img.FormatOptions(kFormatJpg), 0x10u);
}

TEST(RasterImageCopy, FlagsDecideWhatComesAlong)
{
    RasterImage src(2, 2, 8);
    src.SetGrayscalePalette();
    src.SetPixelIndexAt(1, 1, 77);
    // SelectionReset gives src a selection plane here without a prior SelectionAllocate; the
    // copies with the selection flag see it.
    src.SelectionReset(255);
    src.AlphaAllocate();
    src.SetOpacity(100);
    src.SetTransparentIndex(3);

    struct Row { const char* name; bool pixels, sel, alpha; } rows[] = {
        {"everything", true, true, true}, {"pixels only", true, false, false},
        {"no pixels, alpha", false, false, true}, {"selection only", false, true, false}};
    for (const Row& r : rows) {
        RasterImage copy(src, r.pixels, r.sel, r.alpha);
        ASSERT_TRUE(copy.HasImage()) << r.name;
        EXPECT_TRUE(copy.HasGrayPalette()) << r.name;  // the palette always comes along
        EXPECT_EQ(copy.TransparentIndex(), 3) << r.name;
        // Without the pixel flag the copy still has a bitmap, zeroed.
        EXPECT_EQ(copy.PixelIndexAt(1, 1), r.pixels ? 77 : 0) << r.name;
        EXPECT_EQ(copy.HasSelection(), r.sel) << r.name;
        EXPECT_EQ(copy.HasAlpha(), r.alpha) << r.name;
        // Opacity travels with the alpha plane; without it the copy has 255.
        EXPECT_EQ(copy.Opacity(), r.alpha ? 100 : 255) << r.name;
    }
}

TEST(RasterImageCopy, CopyFromKeepsTheFrameListAndMoveFromTakesEverything)
{
    RasterImage img(1, 1, 24);
    img.FrameAdd(std::make_unique<RasterImage>(1, 1, 8));
    img.FrameAdd(std::make_unique<RasterImage>(1, 1, 8));
    // The copy source is one of the image's own frames. The frame list stays as it was.
    ASSERT_TRUE(img.CopyFrom(*img.FrameAt(1)));
    EXPECT_EQ(img.BitsPerPixel(), 8);
    EXPECT_EQ(img.FrameArraySize(), 2u);

    RasterImage donor(4, 3, 24);
    donor.AlphaAllocate();
    RasterImage target(2, 2, 8);
    target.SelectionReset(255);
    target.SetAbortFlag(1);  // raised by another thread while an operation works on a copy
    // MoveFrom takes the donor's picture and alpha plane and drops the target's own selection, but
    // keeps the target's abort flag.
    target.MoveFrom(donor);
    EXPECT_EQ(target.AbortFlag(), 1);
    img.SetAbortFlag(1);
    ASSERT_TRUE(img.CopyFrom(target));
    EXPECT_EQ(img.AbortFlag(), 1);
    // Cleared so that the flag does not stay raised on target.
    target.SetAbortFlag(0);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_TRUE(target.HasAlpha());
    EXPECT_FALSE(target.HasSelection());
    EXPECT_FALSE(donor.HasImage());
    EXPECT_FALSE(donor.HasAlpha());
}

TEST(RasterImageDib, PackedBlockRoundTrip)
{
    RasterImage src(5, 3, 8);
    for (uint32_t i = 0; i < 256; ++i) src.SetPaletteEntry(i, uint8_t(i), uint8_t(255 - i), 9);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) src.SetPixelIndexAt(x, y, uint8_t(x * 10 + y));
    src.SetResolutionX(300);
    src.SetResolutionY(150);
    const std::vector<uint8_t> block = src.CopyToGlobalHandle();
    // 40 header bytes, 256 palette entries of 4 bytes, and 3 rows padded from 5 to 8 bytes.
    ASSERT_EQ(block.size(), 40u + 1024u + 8u * 3u);

    RasterImage back;
    ASSERT_TRUE(back.CreateFromGlobalHandle(block.data(), block.size())) << back.LastErrorText();
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.ResolutionX(), 300);
    EXPECT_EQ(back.ResolutionY(), 150);
    // Everything after the header, palette and pixels, comes back byte for byte.
    EXPECT_EQ(std::memcmp(back.DibBlock() + 40, src.DibBlock() + 40, block.size() - 40), 0);

    EXPECT_FALSE(back.CreateFromGlobalHandle(block.data(), block.size() - 1));  // truncated
    std::vector<uint8_t> huge = block;
    const int32_t width = 1 << 30;
    // Offset 4 of the header is the width; 2^30 makes the pixel data far larger than the block.
    std::memcpy(huge.data() + 4, &width, 4);
    EXPECT_FALSE(back.CreateFromGlobalHandle(huge.data(), huge.size()));
}

TEST(RasterImageDib, ThirtyTwoBitTopDownBlockBecomesTwentyFourBits)
{
    std::vector<uint8_t> block(40 + 2 * 2 * 4, 0);
    BitmapInfoHeader h;
    h.biWidth = 2;
    h.biHeight = -2;  // top-down
    h.biBitCount = 32;
    std::memcpy(block.data(), &h, 40);
    // Pixel bytes are B G R then a fourth byte, so this top-left pixel is red 3, green 2, blue 1.
    const uint8_t topLeft[4] = {1, 2, 3, 0};
    std::memcpy(block.data() + 40, topLeft, 4);
    RasterImage img;
    ASSERT_TRUE(img.CreateFromGlobalHandle(block.data(), block.size()));
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_EQ(img.PixelColorAt(0, 1), MakeRgbQuad(3, 2, 1));  // top row is stored row 1
}

TEST(RasterImageArray, ComputedBgraArrayGivesColoursAndAlpha)
{
    // The editor's "CreateFromArray" picture: red = (y' + x) mod 256, blue = 255 - red,
    // alpha = y + x, green = 255 - alpha, rows not flipped.
    std::vector<uint8_t> buffer(256 * 1024);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            // At r = 0, c = 0: y = 0, y2 = 128, x = 128, so red = 0, alpha = 128, blue = 255,
            // green = 127.
            const int y = r / 2, y2 = (256 - r) / 2, x = (256 - c) / 2;
            uint8_t* p = buffer.data() + r * 1024 + c * 4;
            const uint8_t red = uint8_t((y2 + x) % 256), alpha = uint8_t(y + x);
            p[0] = uint8_t(255 - red);
            p[1] = uint8_t(255 - alpha);
            p[2] = red;
            p[3] = alpha;
        }
    RasterImage img;
    // 32-bit rows with a stride of 1024 bytes. With the last argument false, buffer row 0 becomes
    // kit row 0.
    ASSERT_TRUE(img.CreateFromArray(buffer.data(), 256, 256, 32, 1024, false));
    EXPECT_EQ(img.BitsPerPixel(), 24);
    // The third argument true makes the read include the fourth byte as alpha. At (255, 255): y =
    // 127, y2 = 0, x = 0, giving red 0, alpha 127.
    EXPECT_EQ(img.PixelColorAt(0, 0, true), MakeRgbQuad(0, 127, 255, 128));
    EXPECT_EQ(img.PixelColorAt(255, 255, true), MakeRgbQuad(0, 128, 255, 127));
}

TEST(RasterImageOps, MirrorFlipAndCropCarryThePlanesAsAsked)
{
    RasterImage img(3, 2, 4);
    img.SetPixelIndexAt(0, 0, 5);
    img.AlphaAllocate();
    img.SetAlphaAt(0, 0, 9);
    img.SelectionAllocate();
    img.SelectionSetPixel(0, 0, 255);
    ASSERT_TRUE(img.Mirror(false, true));
    // Pixel and alpha move from x = 0 to x = 2; the selection does not follow.
    EXPECT_EQ(img.PixelIndexAt(2, 0), 5);
    EXPECT_EQ(img.AlphaAt(2, 0), 9);
    EXPECT_EQ(img.SelectionAt(0, 0), 255);  // the selection stays put
    ASSERT_TRUE(img.Flip(false, true));
    // Index 5 moves to row 1, the top of a 2-row picture.
    EXPECT_EQ(img.PixelIndexAt(2, 1), 5);
    EXPECT_EQ(img.AlphaAt(2, 1), 9);

    // Crop counts rows from the top: (2, 0)-(3, 1) keeps the top-right pixel.
    RasterImage out;
    ASSERT_TRUE(img.Crop(2, 0, 3, 1, &out));
    EXPECT_EQ(out.Width(), 1);
    EXPECT_EQ(out.Height(), 1);
    EXPECT_EQ(out.PixelIndexAt(0, 0), 5);
    EXPECT_EQ(out.AlphaAt(0, 0), 9);
    // Bounds beyond the picture are cut to x 0..2 and y 0..2, giving 2 x 2.
    ASSERT_TRUE(img.Crop(-5, -5, 2, 9));  // clamped to the picture
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.Height(), 2);
    // A crop with zero width is refused.
    EXPECT_FALSE(img.Crop(1, 1, 1, 2));
}

// The allocation fault of the tests reaches the selection and alpha planes as it reaches the
// pixel blocks. A 1-bit 64 x 48 picture has a 432-byte block and 3 072-byte planes, so a fault
// at 1 000 bytes refuses the planes alone.
TEST(RasterImageAllocationFault, EveryPlaneIsRefusedLikeAPixelBlock)
{
    // Source with both a selection and an alpha plane, used by the rows that copy planes.
    RasterImage planes(64, 48, 1);
    ASSERT_TRUE(planes.SelectionFillRect(1, 1, 20, 20, 255));
    ASSERT_TRUE(planes.AlphaAllocate());
    // Gives a full selection and an alpha plane, so that Crop has planes of its own to reallocate.
    const auto givePlanes = [](RasterImage& img) {
        img.SelectionFillRect(0, 0, 63, 47, 255);
        img.AlphaAllocate();
    };
    const char* const kSelection = "Not enough memory for the selection";
    const char* const kAlpha = "Not enough memory for the alpha channel";
    struct Row {
        const char* what;
        std::function<void(RasterImage&)> prepare;
        std::function<bool(RasterImage&)> run;
        const char* text;
    } rows[] = {
        {"SelectionAllocate", {}, [](RasterImage& img) { return img.SelectionAllocate(); }, kSelection},
        {"SelectionFillRect", {}, [](RasterImage& img) { return img.SelectionFillRect(0, 0, 3, 3, 255); }, kSelection},
        {"AlphaAllocate", {}, [](RasterImage& img) { return img.AlphaAllocate(); }, kAlpha},
        {"SelectionCopyFrom", {}, [&](RasterImage& img) { return img.SelectionCopyFrom(planes); }, kSelection},
        {"AlphaCopyFrom", {}, [&](RasterImage& img) { return img.AlphaCopyFrom(planes); }, kAlpha},
        {"CopyFrom with the selection", {}, [&](RasterImage& img) { return img.CopyFrom(planes, true, true, false); },
         kSelection},
        {"CopyFrom with the alpha plane", {}, [&](RasterImage& img) { return img.CopyFrom(planes, true, false, true); },
         kAlpha},
        {"Crop with the planes", givePlanes, [](RasterImage& img) { return img.Crop(0, 0, 60, 48, nullptr); }, kAlpha},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row runs once without the fault, where it must succeed, and once with it, where it
        // must fail with the row's text.
        for (bool fault : {false, true}) {
            RasterImage img(64, 48, 1);
            ASSERT_TRUE(img.HasImage());
            if (r.prepare) r.prepare(img);
            SetLargeAllocationFault(fault ? 1000 : 0);
            const bool ok = r.run(img);
            // Cleared straight after the call, so that later allocations in the loop are not
            // refused.
            SetLargeAllocationFault(0);
            EXPECT_EQ(ok, !fault);
            if (fault) {
                EXPECT_STREQ(img.LastErrorText(), r.text);
                if (r.prepare) {
                    EXPECT_EQ(img.Width(), 64) << "the picture as it was";
                }
            }
        }
    }
}

TEST(RasterImageOps, NegativeInvertsTrueColourPixelsOrThePalette)
{
    RasterImage rgb(2, 1, 24);
    // A 24-bit image has no palette block.
    EXPECT_EQ(rgb.PaletteData(), nullptr);
    rgb.SetPixelColorAt(0, 0, MakeRgbQuad(200, 100, 50));
    ASSERT_TRUE(rgb.Negative());
    EXPECT_EQ(rgb.PixelColorAt(0, 0), MakeRgbQuad(55, 155, 205));
    // The untouched black pixel becomes white.
    EXPECT_EQ(rgb.PixelColorAt(1, 0), MakeRgbQuad(255, 255, 255));

    RasterImage grey(2, 1, 8);
    grey.SetGrayscalePalette();
    grey.SetPixelIndexAt(1, 0, 40);
    ASSERT_TRUE(grey.Negative());
    // Negative leaves index 40 and turns palette entry 40 into (215, 215, 215). GrayScale then
    // maps it back to the index equal to its grey level.
    ASSERT_TRUE(grey.GrayScale());
    EXPECT_EQ(grey.PixelIndexAt(1, 0), 215);  // 255 minus the index
}

TEST(RasterImageColour, ConversionsGiveTheDocumentedNumbers)
{
    const RgbQuad grey = RasterImage::RgbToHsl(MakeRgbQuad(90, 90, 90));
    // Hue, saturation and lightness come packed in the red, green and blue bytes on a 0..255
    // scale. Pure red, green and blue sit at hues 0, 85 and 170.
    EXPECT_EQ(grey.rgbRed, 170);   // hue of a grey
    EXPECT_EQ(grey.rgbGreen, 0);   // saturation
    EXPECT_EQ(grey.rgbBlue, 90);   // lightness
    const RgbQuad red = RasterImage::RgbToHsl(MakeRgbQuad(255, 0, 0));
    EXPECT_EQ(red.rgbRed, 0);
    EXPECT_EQ(red.rgbGreen, 255);
    EXPECT_EQ(red.rgbBlue, 128);
    EXPECT_EQ(RasterImage::RgbToHsl(MakeRgbQuad(0, 255, 0)).rgbRed, 85);
    EXPECT_EQ(RasterImage::RgbToHsl(MakeRgbQuad(0, 0, 255)).rgbRed, 170);
    EXPECT_EQ(RasterImage::HslToRgb(MakeRgbQuad(0, 255, 128)), MakeRgbQuad(255, 0, 0));
    // Every grey survives the YUV round trip, and its U and V are 128.
    for (int v = 0; v < 256; ++v) {
        const RgbQuad yuv = RasterImage::RgbToYuv(MakeRgbQuad(uint8_t(v), uint8_t(v), uint8_t(v)));
        // Y is packed in the red byte, U in green and V in blue.
        ASSERT_EQ(yuv.rgbRed, v);
        ASSERT_EQ(yuv.rgbGreen, 128);
        ASSERT_EQ(yuv.rgbBlue, 128);
        ASSERT_EQ(RasterImage::YuvToRgb(yuv), MakeRgbQuad(uint8_t(v), uint8_t(v), uint8_t(v)));
    }
    EXPECT_EQ(ColorRefToRgbQuad(MakeColorRef(1, 2, 3)), MakeRgbQuad(1, 2, 3));
    // A colour reference keeps red in the lowest byte.
    EXPECT_EQ(RgbQuadToColorRef(MakeRgbQuad(1, 2, 3)), 0x030201u);
}

TEST(RasterImageFormats, ExtensionsByTheirFirstThreeLetters)
{
    struct Row { const char* ext; uint32_t id; } rows[] = {
        {"bmp", 1}, {".GIF", 2}, {"jpeg", 3}, {"JPE", 3}, {"tiff", 6}, {"wbmp", 9}, {"emf", 10},
        {"j2k", 11}, {"jpc", 12}, {"pgm", 14}, {"jng", 17}, {"ska", 18}, {"nef", 19}, {"psd", 20},
        {"jbg", 0}, {"", 0}, {"x", 0}};
    // Matching ignores case and a leading dot. Unknown or too-short extensions give 0.
    for (const Row& r : rows) EXPECT_EQ(FormatIdFromExtension(r.ext), r.id) << r.ext;
}

TEST(RasterImageProgress, AnotherThreadReadsProgressWhileALoopWritesIt)
{
    RasterImage img(64, 2000, 24);
    std::atomic<bool> done{false};
    int maxSeen = 0;
    // maxSeen is written only by the reader thread and read after join, so no other
    // synchronisation is needed.
    std::thread reader([&] {
        while (!done.load()) maxSeen = std::max(maxSeen, img.ProgressPercent());
    });
    ASSERT_TRUE(img.GrayScale());
    done = true;
    reader.join();
    // Only the upper bound is checked, since the reader may not sample the loop at all.
    EXPECT_LE(maxSeen, 100);

    RasterImage stop(64, 64, 24);
    // With the abort flag raised before the call, GrayScale returns false.
    stop.SetAbortFlag(1);
    EXPECT_FALSE(stop.GrayScale());
    EXPECT_EQ(stop.BitsPerPixel(), 24);  // unchanged after an abort
}

}  // namespace
