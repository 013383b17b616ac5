// Tests of the clipboard block: sizes, round trips of every depth with planes, record,
// layers and frames, the mending of misleading record values and the refusal of hostile
// blocks (every cut, every inconsistent length, a ghost, deep nesting).
#include "imageops/serialized_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Block = std::vector<uint8_t>;

// Stores v in little-endian order: 0x12345678 written at off becomes 78 56 34 12. The vector must
// already hold off + 4 bytes, because nothing checks the bounds.
void Put32(Block& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// Reads four bytes in the same little-endian order as Put32, so Get32(b, off) returns the v last
// written there.
uint32_t Get32(const Block& b, size_t off)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(b[off + size_t(i)]) << (8 * i);
    return v;
}

// A w x h image of the depth whose bytes follow a simple pattern.
RasterImage Patterned(int32_t w, int32_t h, int bpp, uint8_t seed = 1)
{
    RasterImage img(w, h, bpp);
    // Each byte is seed + 37 * i, truncated to 8 bits, so neighbouring bytes differ. For seed 1
    // the bytes run 1, 38, 75, 112, so a shifted or swapped byte shows up in a memcmp.
    for (size_t i = 0; i < img.ImageSize(); ++i) img.Bits()[i] = uint8_t(seed + i * 37);
    for (uint32_t i = 0; i < img.PaletteColorCount(); ++i)
        img.SetPaletteEntry(i, uint8_t(i * 3), uint8_t(255 - i), uint8_t(i ^ 0x5A), uint8_t(i));
    return img;
}

// Compares the sizes and depth, then the whole DIB block byte for byte. The ASSERT on the block
// sizes comes before memcmp, so memcmp never reads past the shorter block. A failed ASSERT returns
// only from this helper.
void ExpectSamePixels(const RasterImage& a, const RasterImage& b)
{
    ASSERT_TRUE(a.HasImage());
    ASSERT_TRUE(b.HasImage());
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    EXPECT_EQ(a.BitsPerPixel(), b.BitsPerPixel());
    ASSERT_EQ(a.DibSize(), b.DibSize());
    EXPECT_EQ(0, std::memcmp(a.DibBlock(), b.DibBlock(), a.DibSize()));
}

// One byte per pixel with no row padding: a 13 x 5 image gives 65 plane bytes, and a 5 x 3 image
// gives 15.
size_t PlaneBytes(const RasterImage& img) { return size_t(img.Width()) * size_t(img.Height()); }

// ---- sizes -------------------------------------------------------------------------------

TEST(SerializedImage, SizeOf24BitImageWithoutPlanesIsHeaderRecordBitmapAndFourFlags)
{
    RasterImage img = Patterned(5, 3, 24);
    const size_t stride = RasterImage::StrideFor(5, 24);
    // 952 bytes of record, then the 40-byte header of the bitmap block, then three padded rows,
    // then four one-byte flags. The flags are alpha, selection, layers and frames, in that order,
    // as the offsets used by the hostile rows below show.
    EXPECT_EQ(SerializedSize(img), 952 + 40 + stride * 3 + 4);
    const Block block = SerializeImage(img);
    EXPECT_EQ(block.size(), SerializedSize(img));
    // The bitmap block carries the header again, and the flags are all 0.
    EXPECT_EQ(0, std::memcmp(block.data(), block.data() + 952, 40));
    EXPECT_EQ(Block(block.end() - 4, block.end()), Block(4, 0));
}

TEST(SerializedImage, SizeOf8BitImageWithSelection)
{
    RasterImage img = Patterned(7, 2, 8);
    ASSERT_TRUE(img.SelectionFillRect(1, 1, 3, 0, 255));
    const size_t stride = RasterImage::StrideFor(7, 8);
    // 1024 is the 256 four-byte palette entries of an 8-bit image. After the bitmap come the alpha
    // flag, the selection flag, 7 * 2 selection bytes (one per pixel), the layer flag and the
    // frame flag.
    EXPECT_EQ(SerializedSize(img), 952 + (40 + 1024 + stride * 2) + 1 + 1 + 7 * 2 + 1 + 1);
}

TEST(SerializedImage, WriterRefusesNullTooSmallAndEmpty)
{
    RasterImage img = Patterned(2, 2, 24);
    Block block(SerializedSize(img));
    // The raw-buffer form returns the number of bytes written, or 0 for a null buffer or one a
    // single byte short. A buffer of exactly SerializedSize bytes is enough.
    EXPECT_EQ(SerializeImage(img, nullptr, block.size()), 0u);
    EXPECT_EQ(SerializeImage(img, block.data(), block.size() - 1), 0u);
    EXPECT_EQ(SerializeImage(img, block.data(), block.size()), block.size());
    RasterImage empty;
    EXPECT_EQ(SerializedSize(empty), 0u);
    EXPECT_TRUE(SerializeImage(empty).empty());
}

// ---- round trips -------------------------------------------------------------------------

struct TripRow {
    const char* name;
    int bpp;
    bool alpha;
    bool selection;
};

TEST(SerializedImage, RoundTripKeepsPixelsPaletteAndPlanesAtEveryDepth)
{
    // Covers every palette depth and 24 bits. Each plane appears alone once, and both planes
    // appear together once.
    const TripRow rows[] = {
        {"1 bit plain", 1, false, false},
        {"4 bits with alpha", 4, true, false},
        {"8 bits with selection", 8, false, true},
        {"24 bits with both planes", 24, true, true},
    };
    for (const TripRow& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img = Patterned(13, 5, row.bpp);
        if (row.alpha) {
            ASSERT_TRUE(img.AlphaAllocate());
            // i * 11 wraps at 256, so the alpha bytes vary across all 65 pixels.
            for (size_t i = 0; i < PlaneBytes(img); ++i) img.AlphaPlane()[i] = uint8_t(i * 11);
        }
        if (row.selection) {
            ASSERT_TRUE(img.SelectionFillRect(2, 3, 6, 1, 200));
        }
        const Block block = SerializeImage(img);
        RasterImage back;
        // On success the reader returns the bytes it consumed, which here is the whole block. On
        // failure it returns 0, and the error text is printed.
        ASSERT_EQ(DeserializeImage(back, block.data(), block.size()), block.size())
            << back.LastErrorText();
        ExpectSamePixels(img, back);
        ASSERT_EQ(back.HasAlpha(), row.alpha);
        ASSERT_EQ(back.HasSelection(), row.selection);
        if (row.alpha) {
            EXPECT_EQ(0, std::memcmp(img.AlphaPlane(), back.AlphaPlane(), PlaneBytes(img)));
        }
        if (row.selection) {
            EXPECT_EQ(0, std::memcmp(img.SelectionPlane(), back.SelectionPlane(), PlaneBytes(img)));
            EXPECT_EQ(back.SelectionBounds(), img.SelectionBounds());
        }
    }
}

TEST(SerializedImage, RoundTripKeepsTheInformationRecord)
{
    RasterImage img = Patterned(4, 4, 8);
    img.SetFormatId(kFormatGif);
    img.SetTransparentIndex(7);
    img.SetTransparentColor(MakeRgbQuad(10, 20, 30));
    img.SetOpacity(128);
    img.SetSaveQuality(75.5f);
    img.SetJpegScale(2);
    img.SetResolutionX(300);
    img.SetResolutionY(150);
    // Options kept for two different format ids must stay apart after the trip, as the checks
    // further down show.
    img.SetFormatOptions(0xDEADBEEF, kFormatPsd);
    img.SetFormatOptions(0x12345678, kFormatBmp);
    img.SetFrameCount(3);
    img.SetFrameIndex(2);
    img.SetFrameDuration(12);
    img.SetGifDisposal(2);
    img.SetLoadAllFrames(true);
    img.EnablePaletteAlpha(true);
    img.SetImportantColors(100);
    img.Info().frameX = -4;
    img.Info().frameY = 9;
    img.Info().flags = 0x55;
    // Fail sets the last-error text, which the record carries and the reader restores.
    img.Fail("last words");
    ExifInfo& e = img.Exif();
    std::strcpy(e.cameraMake, "Make");
    std::strcpy(e.cameraModel, "Model 9");
    std::strcpy(e.comments, "a comment");
    e.exposureTime = 0.125f;
    e.brightness = -1.5f;
    e.isoEquivalent = 400;
    e.isExif = true;

    const Block block = SerializeImage(img);
    RasterImage back;
    ASSERT_EQ(DeserializeImage(back, block.data(), block.size()), block.size());
    EXPECT_EQ(back.FormatId(), uint32_t(kFormatGif));
    EXPECT_EQ(back.TransparentIndex(), 7);
    EXPECT_EQ(back.Info().transparentColor, MakeRgbQuad(10, 20, 30));
    EXPECT_EQ(back.Opacity(), 128);
    EXPECT_EQ(back.SaveQuality(), 75.5f);
    EXPECT_EQ(back.JpegScale(), 2);
    EXPECT_EQ(back.ResolutionX(), 300);
    EXPECT_EQ(back.ResolutionY(), 150);
    EXPECT_EQ(back.FormatOptions(kFormatPsd), 0xDEADBEEFu);
    EXPECT_EQ(back.FormatOptions(kFormatBmp), 0x12345678u);
    EXPECT_EQ(back.FrameCount(), 3);
    EXPECT_EQ(back.FrameIndex(), 2);
    EXPECT_EQ(back.FrameDuration(), 12);
    EXPECT_EQ(back.GifDisposal(), 2);
    EXPECT_TRUE(back.LoadAllFrames());
    EXPECT_TRUE(back.IsPaletteAlphaEnabled());
    EXPECT_EQ(back.Header().biClrImportant, 100u);
    EXPECT_EQ(back.Info().frameX, -4);
    EXPECT_EQ(back.Info().frameY, 9);
    EXPECT_EQ(back.Info().flags, 0x55u);
    EXPECT_STREQ(back.LastErrorText(), "last words");
    EXPECT_STREQ(back.Exif().cameraMake, "Make");
    EXPECT_STREQ(back.Exif().cameraModel, "Model 9");
    EXPECT_STREQ(back.Exif().comments, "a comment");
    EXPECT_EQ(back.Exif().exposureTime, 0.125f);
    EXPECT_EQ(back.Exif().brightness, -1.5f);
    EXPECT_EQ(back.Exif().isoEquivalent, 400);
    EXPECT_TRUE(back.Exif().isExif);
    // Pointer and cache fields are written as nothing.
    EXPECT_EQ(Get32(block, 44), 0u);
    EXPECT_EQ(Get32(block, 48), 0u);
    EXPECT_EQ(Get32(block, 52), 0u);
    EXPECT_EQ(block[473], 0);
    EXPECT_EQ(block[486], 1);  // little-endian writer
}

TEST(SerializedImage, RoundTripKeepsFramesAndLayers)
{
    RasterImage img = Patterned(3, 3, 24);
    img.FramesCreate();
    img.FrameAdd(std::make_unique<RasterImage>(Patterned(3, 3, 8, 40)));
    img.FrameAdd(std::make_unique<RasterImage>(Patterned(2, 4, 1, 90)));
    // The count matches the two frames added. A count one higher than the frames present is
    // refused by the hostile rows below.
    img.SetFrameCount(2);
    img.LayersCreate();
    img.LayerAdd(std::make_unique<RasterImage>(Patterned(1, 1, 24, 7)));

    const Block block = SerializeImage(img);
    ASSERT_EQ(block.size(), SerializedSize(img));
    RasterImage back;
    ASSERT_EQ(DeserializeImage(back, block.data(), block.size()), block.size())
        << back.LastErrorText();
    ExpectSamePixels(img, back);
    EXPECT_EQ(back.FrameCount(), 2);
    ASSERT_EQ(back.FrameArraySize(), 2u);
    ExpectSamePixels(*img.FrameAt(0), *back.FrameAt(0));
    ExpectSamePixels(*img.FrameAt(1), *back.FrameAt(1));
    // The reader makes the image it fills the parent of every frame it reads.
    EXPECT_EQ(back.FrameAt(1)->Parent(), &back);
    ASSERT_EQ(back.LayerArraySize(), 1u);
    // The record's layer count follows the layers actually read.
    EXPECT_EQ(back.Info().layerCount, 1);
    ExpectSamePixels(*img.LayerAt(0), *back.LayerAt(0));
}

TEST(SerializedImage, EmptyFrameArrayGivesFlagOneAndNothingAfter)
{
    RasterImage img = Patterned(2, 2, 24);
    img.FramesCreate();
    const Block block = SerializeImage(img);
    // No frames follow, so the block ends at the frame flag. A 2-pixel 24-bit row takes 8 bytes
    // here: 952 + 40 + 16 + 4 = 1012.
    EXPECT_EQ(block.size(), 952 + 40 + 8 * 2 + 4u);
    EXPECT_EQ(block.back(), 1);
    RasterImage back;
    ASSERT_EQ(DeserializeImage(back, block.data(), block.size()), block.size());
    EXPECT_TRUE(back.HasFrameArray());
    EXPECT_EQ(back.FrameArraySize(), 0u);
}

TEST(SerializedImage, TrailingBytesAreAllowedAndNotCounted)
{
    RasterImage img = Patterned(3, 2, 4);
    Block block = SerializeImage(img);
    const size_t size = block.size();
    block.resize(size + 17, 0xEE);
    RasterImage back;
    // The return value counts only the block's own bytes, not the 17 extra ones, so a caller can
    // tell where the block ended.
    EXPECT_EQ(DeserializeImage(back, block.data(), block.size()), size);
    ExpectSamePixels(img, back);
}

// ---- mended record values ----------------------------------------------------------------

TEST(SerializedImage, MisleadingRecordValuesAreMendedOnRead)
{
    RasterImage img = Patterned(6, 4, 8);
    ASSERT_TRUE(img.SelectionFillRect(0, 1, 1, 0, 255));
    Block block = SerializeImage(img);
    // Each value written below is out of range or stale. The reader replaces these values with the
    // defaults checked after the read; none of them makes it refuse the block.
    Put32(block, 56, 99);             // format id out of range
    // Fills bytes 60 to 315, so the text has no terminator. The reader keeps 255 characters and
    // terminates them.
    std::memset(block.data() + 60, 'x', 256);   // last-error text without its NUL
    Put32(block, 316, 57);            // progress
    Put32(block, 320, 1);             // escape: would stop every later operation
    // An 8-bit palette has 256 entries, so index 300 has no entry and becomes -1.
    Put32(block, 324, 300);           // transparent index beyond the palette
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t bits;
    std::memcpy(&bits, &nan, 4);
    Put32(block, 332, bits);          // JPEG quality
    // Index 5 with a count of 2 is reset to 0. The count itself is kept.
    Put32(block, 340, 5);             // frame index beyond the count
    Put32(block, 344, 2);
    Put32(block, 348, uint32_t(-3));  // frame delay
    // A dpi of 0 or -7 becomes 96.
    Put32(block, 352, 0);             // dpi
    Put32(block, 356, uint32_t(-7));
    // A box far outside the picture becomes the whole picture, {0, 4, 6, 0} for this 6 x 4 image.
    Put32(block, 360, uint32_t(-50)); // selection box far outside
    Put32(block, 364, 1000);
    Put32(block, 368, 1000);
    Put32(block, 372, uint32_t(-1));
    // A colour, an index of 200 and a valid byte of 1. On read the cache is treated as invalid,
    // which the check at the end of this test shows.
    Put32(block, 468, 0x00FFFFFF);    // a stale nearest-colour cache
    block[472] = 200;
    block[473] = 1;
    // Bytes 684 to 939 carry no terminator, so the EXIF comment is cut to 255 characters, as with
    // the error text.
    std::memset(block.data() + 684, 'c', 256);  // EXIF comment without its NUL
    Put32(block, 944, 5000);          // thumbnail size

    RasterImage back;
    ASSERT_EQ(DeserializeImage(back, block.data(), block.size()), block.size());
    EXPECT_EQ(back.FormatId(), 0u);
    EXPECT_EQ(std::strlen(back.LastErrorText()), 255u);
    EXPECT_EQ(back.ProgressPercent(), 0);
    EXPECT_EQ(back.AbortFlag(), 0);
    EXPECT_EQ(back.TransparentIndex(), -1);
    EXPECT_EQ(back.SaveQuality(), 90.0f);
    EXPECT_EQ(back.FrameCount(), 2);
    EXPECT_EQ(back.FrameIndex(), 0);
    EXPECT_EQ(back.FrameDuration(), 0);
    EXPECT_EQ(back.ResolutionX(), 96);
    EXPECT_EQ(back.ResolutionY(), 96);
    EXPECT_EQ(back.SelectionBounds(), (SelectionBox{0, 4, 6, 0}));
    EXPECT_EQ(std::strlen(back.Exif().comments), 255u);
    // The cache came in invalid: the nearest entry to white is searched, not taken from it.
    RgbQuad white = MakeRgbQuad(255, 255, 255);
    EXPECT_EQ(back.NearestPaletteIndex(white), back.NearestPaletteIndexUncached(white));
}

TEST(SerializedImage, TransparentIndexOf24BitImageIsKept)
{
    RasterImage img = Patterned(2, 2, 24);
    // A 24-bit image has no palette, so an index of 1000 is kept. The same kind of out-of-range
    // index on an 8-bit image becomes -1.
    img.SetTransparentIndex(1000);
    img.SetTransparentColor(MakeRgbQuad(1, 2, 3));
    const Block block = SerializeImage(img);
    RasterImage back;
    ASSERT_NE(DeserializeImage(back, block.data(), block.size()), 0u);
    EXPECT_EQ(back.TransparentIndex(), 1000);
    EXPECT_EQ(back.TransparentColor(), MakeRgbQuad(1, 2, 3));
}

// ---- hostile blocks ----------------------------------------------------------------------

// An 8-bit 5 x 3 image with both planes and one frame: every section of the layout is there.
Block FullBlock()
{
    // A 5 x 3 8-bit image gives 952 record bytes, 40 + 1024 + 8 * 3 bitmap bytes, then alpha and
    // selection planes of 15 bytes each behind their flags, the layer flag, and the frame flag
    // followed by one nested 2 x 2 24-bit block.
    RasterImage img = Patterned(5, 3, 8);
    EXPECT_TRUE(img.AlphaAllocate());
    EXPECT_TRUE(img.SelectionFillRect(1, 2, 3, 0, 255));
    img.FramesCreate();
    img.FrameAdd(std::make_unique<RasterImage>(Patterned(2, 2, 24)));
    img.SetFrameCount(1);
    return SerializeImage(img);
}

// Starts from an image with pixels and a frame array, so a refused read must be seen to clear
// earlier content. The rfind at position 0 checks the error prefix, and find checks that the
// reason appears anywhere in the text.
void ExpectRefused(const Block& block, const char* reason)
{
    RasterImage img = Patterned(4, 4, 24);  // something to lose
    img.FramesCreate();
    img.FrameAdd(std::make_unique<RasterImage>(Patterned(1, 1, 24)));
    EXPECT_EQ(DeserializeImage(img, block.data(), block.size()), 0u);
    EXPECT_FALSE(img.HasImage());
    EXPECT_FALSE(img.HasAlpha());
    EXPECT_FALSE(img.HasSelection());
    EXPECT_FALSE(img.HasFrameArray());
    EXPECT_EQ(img.FrameCount(), 0);
    EXPECT_EQ(std::string(img.LastErrorText()).rfind("Invalid clipboard image", 0), 0u)
        << img.LastErrorText();
    if (reason) {
        EXPECT_NE(std::string(img.LastErrorText()).find(reason), std::string::npos)
            << img.LastErrorText();
    }
}

TEST(SerializedImage, EveryCutOfAValidBlockIsRefused)
{
    const Block block = FullBlock();
    // Every length from 0 to size - 1 must be refused, including the empty block.
    for (size_t n = 0; n < block.size(); ++n) {
        // An exact-size copy, so that any read past the end trips the address sanitizer.
        const Block cut(block.begin(), block.begin() + std::ptrdiff_t(n));
        RasterImage img;
        ASSERT_EQ(DeserializeImage(img, cut.data(), cut.size()), 0u) << "length " << n;
        ASSERT_FALSE(img.HasImage());
    }
}

struct HostileRow {
    const char* name;
    std::function<void(Block&)> spoil;
    const char* reason;
};

TEST(SerializedImage, InconsistentBlocksAreRefused)
{
    const size_t dib = 952;
    // 952 + 40 + 1024 + 8 * 3 = 2040. Adding 1 + 15 reaches the selection flag, 2 + 30 the layer
    // flag, and 34 the nested frame's header.
    const size_t flags = 952 + 40 + 1024 + 8 * 3;  // alpha flag of FullBlock's top image
    const HostileRow rows[] = {
        {"header size not 40", [](Block& b) { Put32(b, 0, 41); }, "header size"},
        {"width 0", [](Block& b) { Put32(b, 4, 0); }, "image size"},
        {"top-down height", [](Block& b) { Put32(b, 8, uint32_t(-3)); }, "image size"},
        {"two planes", [](Block& b) { b[12] = 2; }, "plane"},
        {"16 bits", [](Block& b) { b[14] = 16; }, "bits per pixel"},
        {"compressed", [](Block& b) { Put32(b, 16, 1); }, "compressed"},
        {"palette size disagrees with depth", [](Block& b) { Put32(b, 32, 16); }, "palette"},
        {"too many important colours", [](Block& b) { Put32(b, 36, 257); }, "important"},
        {"huge width and height",
         [](Block& b) { Put32(b, 4, 0x10000); Put32(b, 8, 0x10000); }, "too large"},
        {"bitmap larger than the block",
         [](Block& b) { Put32(b, 4, 500); Put32(b, 8, 500); }, "too short"},
        {"second header other width",
         [dib](Block& b) { Put32(b, dib + 4, 4); }, "disagrees"},
        {"second header other depth", [dib](Block& b) { b[dib + 14] = 4; }, "disagrees"},
        {"stride not the computed one", [](Block& b) { Put32(b, 40, 4); }, "stride"},
        {"a ghost's block", [](Block& b) { Put32(b, 48, 0x1000); }, "ghost"},
        {"alpha flag 2", [flags](Block& b) { b[flags] = 2; }, "alpha flag"},
        {"selection flag 7",
         [flags](Block& b) { b[flags + 1 + 15] = 7; }, "selection flag"},
        {"layer flag 1 with a count beyond the block",
         [flags](Block& b) { b[flags + 2 + 30] = 1; Put32(b, 476, 0x7FFFFFFF); }, "layer count"},
        {"layer flag 1 with a negative count",
         [flags](Block& b) { b[flags + 2 + 30] = 1; Put32(b, 476, uint32_t(-1)); }, "layer count"},
        {"frame count one more than there are",
         [](Block& b) { Put32(b, 344, 2); }, nullptr},
        {"frame count far beyond the block",
         [](Block& b) { Put32(b, 344, 1000000); }, "frame count"},
        {"nested frame with a bad header",
         [flags](Block& b) { b[flags + 34 + 14] = 16; }, "bits per pixel"},
    };
    // Each row spoils a fresh FullBlock, so the changes of earlier rows never add up.
    for (const HostileRow& row : rows) {
        SCOPED_TRACE(row.name);
        Block block = FullBlock();
        row.spoil(block);
        ExpectRefused(block, row.reason);
    }
}

// A 1 x 1 24-bit block whose frame array holds `child`, nesting blocks one level deeper.
Block Wrap(const Block& child)
{
    // The block of a 1 x 1 24-bit image ends with its frame flag, which is 0. Setting the frame
    // count at offset 344 to 1 and that last byte to 1, then appending child, makes child the
    // single frame.
    Block block = SerializeImage(Patterned(1, 1, 24));
    Put32(block, 344, 1);  // frame count
    block.back() = 1;      // frame flag
    block.insert(block.end(), child.begin(), child.end());
    return block;
}

TEST(SerializedImage, NestingDeeperThanTwoLevelsIsRefused)
{
    const Block leaf = SerializeImage(Patterned(1, 1, 24));
    // A 1 x 1 24-bit image with no planes, layers or frames gives the smallest block the reader
    // accepts.
    ASSERT_EQ(leaf.size(), kSerializedMinBlockBytes);
    // The top image holds a frame that holds a frame: two levels of nesting are read in full.
    // Wrapping once more adds a third level, which is refused.
    const Block twoDeep = Wrap(Wrap(leaf));
    RasterImage img;
    ASSERT_EQ(DeserializeImage(img, twoDeep.data(), twoDeep.size()), twoDeep.size())
        << img.LastErrorText();
    ASSERT_EQ(img.FrameArraySize(), 1u);
    EXPECT_EQ(img.FrameAt(0)->FrameArraySize(), 1u);
    ExpectRefused(Wrap(twoDeep), "nested too deep");
}

TEST(SerializedImage, WriterStopsAtTheDepthTheReaderTakes)
{
    auto level2 = std::make_unique<RasterImage>(Patterned(1, 1, 24));
    level2->FramesCreate();
    level2->FrameAdd(std::make_unique<RasterImage>(Patterned(1, 1, 24)));
    auto level1 = std::make_unique<RasterImage>(Patterned(1, 1, 24));
    level1->FramesCreate();
    level1->FrameAdd(std::move(level2));
    RasterImage top = Patterned(1, 1, 24);
    top.FramesCreate();
    top.FrameAdd(std::move(level1));
    const Block block = SerializeImage(top);
    // Three minimal blocks in all. The frame flag is one byte whether it is 0 or 1, and level2 is
    // written without its frame array, so its child adds nothing.
    EXPECT_EQ(block.size(), 3 * kSerializedMinBlockBytes);
    RasterImage back;
    ASSERT_EQ(DeserializeImage(back, block.data(), block.size()), block.size());
    EXPECT_FALSE(back.FrameAt(0)->FrameAt(0)->HasFrameArray());
}

TEST(SerializedImage, NullSourceIsRefused)
{
    RasterImage img = Patterned(2, 2, 24);
    // A null source with a nonzero length is refused, and the image is cleared as in
    // ExpectRefused.
    EXPECT_EQ(DeserializeImage(img, nullptr, 5000), 0u);
    EXPECT_FALSE(img.HasImage());
}

}  // namespace
