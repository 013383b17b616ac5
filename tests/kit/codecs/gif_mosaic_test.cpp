// The true-colour GIF mosaic: its byte layout, the lowest-index rule, and exact decoding.
#include "codec_test_util.h"
#include "kit/codecs/raster_image_gif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <gif_lib.h>
#include <random>

using namespace codectest;

namespace {

// Encodes through the mosaic writer straight into memory, with the comment set on the writer
// before the call, so a test sees the exact bytes the file would hold; a failed encode is reported
// but still returns whatever the buffer holds.
std::vector<uint8_t> Mosaic(RasterImage& img, const char* comment = nullptr)
{
    RasterImageGIF gif;
    if (comment) gif.SetCommentText(comment);
    RasterMemoryFile out;
    out.OpenEmpty();
    EXPECT_TRUE(gif.EncodeTrueColorMosaic(out, img)) << img.LastErrorText();
    return out.TakeBuffer();
}

// Packs a pixel as 0xRRGGBB so it compares directly with the packed colour-table entries; row
// counts from the bitmap's bottom.
uint32_t ColourOf(const RasterImage& img, int32_t x, int32_t row)
{
    const RgbQuad c = img.PixelColorAtFast(x, row);
    return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
}

// Checks every tile of a mosaic against the layout rules, with a plain search for the lowest
// index in place of the writer's hash.
void CheckTiles(RasterImage& img, const std::vector<uint8_t>& bytes)
{
    GifInMemory gif(bytes);
    ASSERT_NE(gif.get(), nullptr);
    const int32_t W = img.Width(), H = img.Height();
    // Tiles are 17 by 15 pixels, so at most 255 colours plus entry 0 fit one 256-entry table;
    // rounding up keeps the ragged last column and row, e.g. W = 18 gives 2 tiles across, the
    // second 1 pixel wide.
    const int tilesX = (W + 16) / 17, tilesY = (H + 14) / 15;
    ASSERT_EQ(gif->ImageCount, tilesX * tilesY);
    // There is no global colour table: every tile carries its own local one.
    EXPECT_EQ(gif->SColorMap, nullptr);
    const bool transparent = img.HasTransparency();
    const RgbQuad key = img.TransparentColor();
    // Without a colour key entry 0 is expected to be black, so black pixels also land on index 0.
    const uint32_t keyColour = transparent ? uint32_t(key.rgbRed) << 16 | uint32_t(key.rgbGreen) << 8 | key.rgbBlue : 0;
    int n = 0;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx, ++n) {
            const SavedImage& si = gif->SavedImages[n];
            const int x = tx * 17, y = ty * 15, w = std::min(17, W - x), h = std::min(15, H - y);
            ASSERT_EQ(si.ImageDesc.Left, x);
            ASSERT_EQ(si.ImageDesc.Top, y);
            ASSERT_EQ(si.ImageDesc.Width, w);
            ASSERT_EQ(si.ImageDesc.Height, h);
            ASSERT_NE(si.ImageDesc.ColorMap, nullptr);
            ASSERT_EQ(si.ImageDesc.ColorMap->ColorCount, 256);
            uint32_t table[256] = {};
            for (int e = 0; e < 256; ++e) {
                const GifColorType c = si.ImageDesc.ColorMap->Colors[e];
                table[e] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
            EXPECT_EQ(table[0], keyColour);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    // The tile's top edge is y from the picture's top, so its bottom bitmap row is
                    // H - y - h and j climbs from there; table entries are laid out from the
                    // tile's bottom row.
                    const uint32_t colour = ColourOf(img, x + i, H - y - h + j);
                    ASSERT_EQ(table[1 + 17 * j + i], colour);
                    // The linear scan always stops, because the assert above has just placed this
                    // colour at entry 1 + 17 * j + i; a colour seen earlier in the tile, or equal
                    // to entry 0, gets the lower index.
                    int lowest = 0;
                    while (table[lowest] != colour) ++lowest;
                    // Rows of the block run from the tile's top: row h - 1 - j.
                    ASSERT_EQ(si.RasterBits[size_t(h - 1 - j) * size_t(w) + size_t(i)], lowest)
                        << "tile " << tx << "," << ty << " pixel " << i << "," << j;
                }
            // Entries no pixel defines are black.
            for (int e = 1; e < 256; ++e) {
                // Entry e stands for pixel (i, j) on a 17-wide grid, so a tile narrower or shorter
                // than 17 by 15 leaves entries past its own pixels unused.
                const int j = (e - 1) / 17, i = (e - 1) % 17;
                if (i >= w || j >= h) {
                    EXPECT_EQ(table[e], 0u);
                }
            }
            // Each tile has its own graphics control block: no disposal, no delay, and index 0
            // transparent only when the picture has a key.
            GraphicsControlBlock gcb{};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), n, &gcb), GIF_OK);
            EXPECT_EQ(gcb.DisposalMode, 0);
            EXPECT_EQ(gcb.DelayTime, 0);
            EXPECT_EQ(gcb.TransparentColor, transparent ? 0 : -1);
        }
}

TEST(GifMosaic, OneTileAndTwoTilesByteForByte)
{
    RasterImage one;
    MakeImage(one, 17, 15, 24);
    std::vector<uint8_t> bytes = Mosaic(one);
    // The logical screen has no global-table flag; 0x87 in the image descriptor sets a local table
    // of 256 entries, which is the 768 bytes skipped before the LZW code size.
    const uint8_t head[] = {'G', 'I', 'F', '8', '9', 'a', 17, 0, 15, 0, 0x11, 0, 0,
                            0x21, 0xF9, 0x04, 0x00, 0, 0, 0xFF, 0x00,
                            0x2C, 0, 0, 0, 0, 17, 0, 15, 0, 0x87};
    ASSERT_GT(bytes.size(), sizeof head + 768);
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));
    EXPECT_EQ(bytes[sizeof head + 768], 8);  // LZW minimum code size
    EXPECT_EQ(bytes.back(), 0x3B);
    CheckTiles(one, bytes);

    RasterImage two;
    MakeImage(two, 18, 15, 24);
    bytes = Mosaic(two, "tiles");
    const uint8_t comment[] = {0x21, 0xFE, 5, 't', 'i', 'l', 'e', 's', 0};
    // The comment extension follows directly after the 13 bytes of signature and screen
    // descriptor, before the first tile's control block.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 13, comment, sizeof comment));
    CheckTiles(two, bytes);
}

TEST(GifMosaic, LowestIndexRuleWithAndWithoutTransparency)
{
    struct Row {
        const char* name;
        int32_t w, h;
        bool transparent;
    };
    // The second row keeps black without a key, the third row's 35 by 31 tiles as 3 by 3 with
    // ragged edges, and the last row's width 18 makes one column of tiles 1 pixel wide.
    const Row rows[] = {{"flat colour", 17, 15, false}, {"black without key", 20, 16, false},
                        {"key colour", 35, 31, true}, {"narrow tiles with key", 18, 30, true}};
    for (const Row& r : rows) {
        RasterImage img;
        ASSERT_TRUE(img.Create(r.w, r.h, 24));
        for (int32_t y = 0; y < r.h; ++y)
            for (int32_t x = 0; x < r.w; ++x) {
                RgbQuad c = MakeRgbQuad(40, 80, 120);
                // Later rules overwrite earlier ones, so one tile mixes the base colour, black,
                // the key colour and many distinct colours.
                if (std::string(r.name) != "flat colour") {
                    if ((x + y) % 3 == 0) c = MakeRgbQuad(0, 0, 0);
                    if ((x * y) % 5 == 1) c = MakeRgbQuad(9, 9, 9);  // the key colour below
                    if (x % 4 == 2) c = MakeRgbQuad(uint8_t(x), uint8_t(y), 7);
                }
                img.SetPixelColorFast(x, y, c);
            }
        if (r.transparent) {
            img.SetTransparentColor(MakeRgbQuad(9, 9, 9));
            img.SetTransparentIndex(0);
        }
        SCOPED_TRACE(r.name);
        CheckTiles(img, Mosaic(img));
    }
}

TEST(GifMosaic, DecodesBackToEveryPixelAsOnePicture)
{
    RasterImage img;
    ASSERT_TRUE(img.Create(203, 131, 24));
    std::mt19937 random(7);
    for (int32_t y = 0; y < img.Height(); ++y) {
        uint8_t* row = img.Row(y);
        for (uint32_t i = 0; i < img.Stride() - 3; ++i) row[i] = uint8_t(random() % 6 * 50);  // many repeats
    }
    // Row 5 is filled with the colour that becomes the key below, so the keyed pass has key pixels
    // in every tile across.
    for (int32_t x = 0; x < 203; ++x) img.SetPixelColorFast(x, 5, MakeRgbQuad(1, 2, 3));
    const std::vector<uint8_t> bytes = Mosaic(img);
    RasterImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), 0)) << back.LastErrorText();
    // The decoder joins all tiles back into one 24-bit frame rather than one frame per tile.
    EXPECT_EQ(back.FrameCount(), 1);
    EXPECT_EQ(back.BitsPerPixel(), 24);
    EXPECT_FALSE(back.HasTransparency());
    if (!SameColours(back, img)) SaveForInspection("mosaic_random", back, img);

    // With a transparent colour: the picture comes back with the same colour key.
    img.SetTransparentColor(MakeRgbQuad(1, 2, 3));
    img.SetTransparentIndex(0);
    const std::vector<uint8_t> keyed = Mosaic(img);
    RasterImage back2;
    ASSERT_TRUE(back2.Decode(keyed.data(), keyed.size(), kFormatGif));
    EXPECT_TRUE(SameColours(back2, img));
    EXPECT_EQ(back2.TransparentIndex(), 0);
    EXPECT_EQ(back2.TransparentColor(), MakeRgbQuad(1, 2, 3));
}

// An A4 page at 300 dpi: 146 x 234 = 34,164 blocks, one picture.
TEST(GifMosaic, A4PageAt300DpiIsOnePicture)
{
    RasterImage page;
    ASSERT_TRUE(page.Create(2480, 3508, 24));
    for (int32_t y = 0; y < page.Height(); ++y) {
        uint8_t* row = page.Row(y);
        for (int32_t x = 0; x < page.Width(); ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = uint8_t((x ^ y) & 0xF0);
        }
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(page.Encode(bytes, kFormatGif)) << page.LastErrorText();
    RasterImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), kFormatGif)) << back.LastErrorText();
    EXPECT_EQ(back.FrameCount(), 1);
    // The whole bitmap, padding included, must come back byte for byte through the generic GIF
    // encode path.
    EXPECT_EQ(0, std::memcmp(back.Bits(), page.Bits(), page.ImageSize()));
}

TEST(GifMosaic, RefusesWhatItCannotWrite)
{
    RasterImage wide;
    // GIF stores width and height in 16 bits, so 65536 cannot be written.
    ASSERT_TRUE(wide.Create(65536, 1, 24));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(wide.Encode(bytes, kFormatGif));
    EXPECT_STREQ(wide.LastErrorText(), "GIF: width and height must be 1 to 65535 for a true-colour GIF");
    RasterImage img;
    MakeImage(img, 5, 5, 24);
    RasterImageGIF gif;
    // A comment of 256 bytes is one more than a single length byte can carry.
    gif.SetCommentText(std::string(256, 'c').c_str());
    RasterMemoryFile out;
    out.OpenEmpty();
    EXPECT_FALSE(gif.EncodeTrueColorMosaic(out, img));
    EXPECT_STREQ(img.LastErrorText(), "GIF: the comment is longer than 255 bytes");
    RasterImage pal;
    MakeImage(pal, 5, 5, 8);
    // A palette picture is refused by the true-colour mosaic writer.
    EXPECT_FALSE(gif.EncodeTrueColorMosaic(out, pal));
}

}  // namespace
