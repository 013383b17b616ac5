// Files with several images: multi-page TIFF, multi-image ICO, animated GIF, and GIF
// compositing (frames, disposal, transparency).
#include "codec_test_util.h"
#include "kit/codecs/raster_image_gif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <gif_lib.h>

using namespace codectest;

namespace {

// Reads a FILE written by EncodeMultipage back into memory.
std::vector<uint8_t> FileBytes(FILE* f)
{
    // fflush comes before measuring so buffered writes count. If ftell fails (-1), the result is
    // an empty vector.
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::vector<uint8_t> out(size_t(n > 0 ? n : 0));
    std::fseek(f, 0, SEEK_SET);
    if (!out.empty()) {
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    }
    return out;
}

// Three pages at 8, 24 and 1 bit go to a temporary file. They are then read back one index at a
// time, all together, and at an index past the end.
TEST(MultiPage, ThreePageTiffThroughAReadWriteFile)
{
    RasterImage a, b, c;
    MakeImage(a, 30, 20, 8);        // a palette page
    MakeImage(b, 25, 35, 24);       // a colour page
    MakeImage(c, 64, 16, 1, true);  // a bilevel page (G4 by default)
    RasterImage* pages[] = {&a, &b, &c};
    // tmpfile opens for reading and writing and is removed at fclose.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    RasterImage host;
    ASSERT_TRUE(host.EncodeMultipage(f, pages, 3, kFormatTif)) << host.LastErrorText();
    const std::vector<uint8_t> bytes = FileBytes(f);
    std::fclose(f);

    for (int i = 0; i < 3; ++i) {
        RasterImage page;
        // The zero-based page index must be set before Decode. FrameCount reports the total of 3
        // whichever page is read.
        page.SetFrameIndex(i);
        ASSERT_TRUE(page.Decode(bytes.data(), bytes.size(), kFormatTif)) << page.LastErrorText();
        EXPECT_EQ(page.FrameCount(), 3);
        EXPECT_EQ(page.BitsPerPixel(), pages[i]->BitsPerPixel());
        EXPECT_TRUE(SameColours(page, *pages[i])) << "page " << i;
        // A single-page decode must leave no populated frame array.
        EXPECT_FALSE(page.HasFrameArray() && page.FrameArraySize() > 0);
    }
    RasterImage all;
    // With load-all set, the image itself holds the selected page (index 1, so b), while
    // FrameAt(0) to FrameAt(2) hold all three pages.
    all.SetLoadAllFrames(true);
    all.SetFrameIndex(1);
    ASSERT_TRUE(all.Decode(bytes.data(), bytes.size(), 0));
    ASSERT_EQ(all.FrameArraySize(), 3u);
    EXPECT_TRUE(SameColours(all, b));
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(SameColours(*all.FrameAt(i), *pages[i]));

    RasterImage beyond;
    beyond.SetFrameIndex(3);
    EXPECT_FALSE(beyond.Decode(bytes.data(), bytes.size(), kFormatTif));
    // The message counts pages from 1, so index 3 is reported as page 4.
    EXPECT_STREQ(beyond.LastErrorText(), "TIFF: page 4 does not exist (the file has 3)");
}

TEST(MultiPage, TiffCompressionsRoundTrip)
{
    struct Row {
        uint32_t word;
        int bpp;
        bool lossless;
    };
    // Each row gives the word passed as the TIFF compression, the bit depth tried and whether the
    // round trip must be exact. Word 0 is tried at both 1 and 24 bits, and word 7 (JPEG, by the
    // error text below) is the only lossy one.
    const Row rows[] = {{1, 8, true}, {2, 1, true}, {3, 1, true}, {4, 1, true}, {5, 24, true},
                        {7, 24, false}, {8, 8, true}, {32946, 24, true}, {32773, 4, true}, {0, 1, true}, {0, 24, true}};
    for (const Row& r : rows) {
        RasterImage img;
        // 1-bit rows pass true as the extra MakeImage argument; the others do not.
        MakeImage(img, 41, 19, r.bpp, r.bpp == 1);
        if (!r.lossless) {  // a smooth picture for JPEG
            for (int32_t y = 0; y < 19; ++y)
                for (int32_t x = 0; x < 41; ++x) img.SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(x * 6), uint8_t(y * 13), 128));
        }
        img.SetFormatOptions(r.word, kFormatTif);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(img.Encode(bytes, kFormatTif)) << r.word << ": " << img.LastErrorText();
        RasterImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), kFormatTif)) << r.word << ": " << back.LastErrorText();
        if (r.lossless) EXPECT_TRUE(SameColours(back, img)) << "compression " << r.word;
        else EXPECT_LE(ColourDiff(back, img), 12) << "compression " << r.word;  // JPEG at quality 90 on a smooth ramp: 12 levels
    }
    // A 4-bit palette image must be refused by compression 7, and compression 6 must be refused
    // for any image, each with its own message.
    RasterImage pal;
    MakeImage(pal, 8, 8, 4);
    pal.SetFormatOptions(7, kFormatTif);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(pal.Encode(bytes, kFormatTif));
    EXPECT_STREQ(pal.LastErrorText(), "TIFF: JPEG compression needs an 8-bit grey or a 24-bit image without alpha");
    pal.SetFormatOptions(6, kFormatTif);
    EXPECT_FALSE(pal.Encode(bytes, kFormatTif));
    EXPECT_STREQ(pal.LastErrorText(), "TIFF: compression 6 cannot be written");
}

// The icon sample: 32 x 32 palette image with a transparent index, 128 x 128 24-bit with
// alpha, 256 x 256 8-bit with alpha.
TEST(MultiPage, IconWithThreeImages)
{
    RasterImage a, b, c;
    MakeImage(a, 32, 32, 8);
    // The transparent index is taken from the pixel at (0, 0), so at least one pixel uses it.
    a.SetTransparentIndex(a.PixelIndexAtFast(0, 0));
    MakeImage(b, 128, 128, 24);
    // Alpha must be allocated before SetAlphaAt. The values x * 2 span 0 to 254 across the row.
    ASSERT_TRUE(b.AlphaAllocate());
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) b.SetAlphaAt(x, y, uint8_t(x * 2));
    MakeImage(c, 256, 256, 8);
    ASSERT_TRUE(c.AlphaAllocate());
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) c.SetAlphaAt(x, y, uint8_t(255 - y));
    RasterImage* images[] = {&a, &b, &c};
    FILE* f = std::tmpfile();
    RasterImage host;
    // The three sizes stay within the 256-pixel limit checked at the end.
    ASSERT_TRUE(host.EncodeMultipage(f, images, 3, kFormatIco)) << host.LastErrorText();
    const std::vector<uint8_t> bytes = FileBytes(f);
    std::fclose(f);

    RasterImage all;
    all.SetLoadAllFrames(true);
    // Format id 0 is passed, and the result must still be identified as ICO.
    ASSERT_TRUE(all.Decode(bytes.data(), bytes.size(), 0)) << all.LastErrorText();
    EXPECT_EQ(all.FormatId(), kFormatIco);
    EXPECT_EQ(all.FrameCount(), 3);
    ASSERT_EQ(all.FrameArraySize(), 3u);
    const RasterImage& ra = *all.FrameAt(0);
    EXPECT_EQ(ra.BitsPerPixel(), 8);
    EXPECT_EQ(ra.TransparentIndex(), a.TransparentIndex());
    EXPECT_TRUE(SameColours(ra, a));
    // Both b and c, including the 8-bit c, must come back as 24-bit with alpha, with colours and
    // alpha planes identical.
    for (size_t i = 1; i < 3; ++i) {
        const RasterImage& r = *all.FrameAt(i);
        EXPECT_EQ(r.BitsPerPixel(), 24);
        ASSERT_TRUE(r.HasAlpha()) << i;
        EXPECT_TRUE(SameColours(r, *images[i])) << i;
        EXPECT_EQ(0, std::memcmp(r.AlphaPlane(), images[i]->AlphaPlane(), size_t(r.Width()) * size_t(r.Height())));
    }
    // The 256 x 256 entry is stored as PNG.
    const uint32_t offset = uint32_t(bytes[6 + 32 + 12]) | uint32_t(bytes[6 + 32 + 13]) << 8 |
                            uint32_t(bytes[6 + 32 + 14]) << 16 | uint32_t(bytes[6 + 32 + 15]) << 24;
    // The ICO header is 6 bytes and each directory entry 16, and bytes 12 to 15 of an entry hold
    // the little-endian image offset. So 6 + 32 + 12 reads the third entry's offset, and the PNG
    // signature must start there.
    EXPECT_EQ(0, std::memcmp(bytes.data() + offset, "\x89PNG", 4));

    // Width 300 alone exceeds the 256 limit, enough for the encoder to refuse.
    RasterImage big;
    MakeImage(big, 300, 10, 24);
    std::vector<uint8_t> out;
    EXPECT_FALSE(big.Encode(out, kFormatIco));
    EXPECT_STREQ(big.LastErrorText(), "ICO: images must be at most 256 x 256 pixels");
}

// The animated GIF sample: seven frames base, +22, +44 flipped, +66, +44 flipped, +22, base,
// all on one palette, each with the index of its bottom-left pixel as transparent index.
TEST(AnimatedGif, SevenFramesReadBackAsWritten)
{
    RasterImage base;
    MakeImage(base, 40, 30, 8);
    std::vector<std::unique_ptr<RasterImage>> distinct;
    for (int k = 0; k < 4; ++k) {
        // Each distinct frame starts from base. For k = 0 the loop below leaves the indices
        // unchanged.
        auto f = std::make_unique<RasterImage>(base, true, true, true);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) f->SetPixelIndexFast(x, y, uint8_t((base.PixelIndexAtFast(x, y) + 22 * k) % 256));
        if (k == 2) f->Flip(false, true);
        // The index at (0, 0), taken after the flip, becomes the transparent index, so each
        // frame's own corner pixel is transparent.
        f->SetTransparentIndex(f->PixelIndexAtFast(0, 0));
        f->SetFrameDuration(k == 3 ? 44 : 22);
        distinct.push_back(std::move(f));
    }
    // Pointers repeat (0, 1, 2, 3, 2, 1, 0), so the encoder must accept the same frame object more
    // than once.
    RasterImage* frames[] = {distinct[0].get(), distinct[1].get(), distinct[2].get(), distinct[3].get(),
                             distinct[2].get(), distinct[1].get(), distinct[0].get()};
    RasterImageGIF gif;
    gif.SetCommentText("Pictrel");
    gif.SetLoopCount(3);
    gif.SetGifDisposal(2);
    RasterMemoryFile out;
    out.OpenEmpty();
    // The comment, loop count and disposal are set on the writer before Encode, and a failure's
    // text is read from the first frame.
    ASSERT_TRUE(gif.Encode(out, frames, 7, false, false)) << frames[0]->LastErrorText();
    const std::vector<uint8_t> bytes = out.TakeBuffer();

    RasterImageGIF reader;
    RasterImage all;
    all.SetLoadAllFrames(true);
    RasterMemoryFile in(bytes.data(), bytes.size());
    // The reader object exposes the comment and loop count, while all receives the pixels and
    // frames.
    ASSERT_TRUE(reader.Decode(in, all)) << all.LastErrorText();
    EXPECT_EQ(reader.CommentText(), "Pictrel");
    EXPECT_EQ(reader.LoopCount(), 3);
    EXPECT_EQ(all.FrameCount(), 7);
    ASSERT_EQ(all.FrameArraySize(), 7u);
    // Only frame 3 (k = 3) has delay 44; every other position repeats 22.
    const int delays[7] = {22, 22, 22, 44, 22, 22, 22};
    for (size_t i = 0; i < 7; ++i) {
        const RasterImage& f = *all.FrameAt(i);
        EXPECT_EQ(f.FrameDuration(), delays[i]) << i;
        EXPECT_EQ(f.GifDisposal(), 2) << i;
        EXPECT_EQ(f.BitsPerPixel(), 8);
        EXPECT_EQ(f.TransparentIndex(), frames[i]->TransparentIndex()) << i;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ASSERT_EQ(f.PixelIndexAtFast(x, y), frames[i]->PixelIndexAtFast(x, y)) << i << ": " << x << "," << y;
    }
    // One global palette: no frame carries a local table.
    EXPECT_EQ(bytes[10] & 0x80, 0x80);
    // Decoding only frame 3 must give its 44 delay without building a frame array.
    RasterImage third;
    third.SetFrameIndex(3);
    ASSERT_TRUE(third.Decode(bytes.data(), bytes.size(), kFormatGif));
    EXPECT_EQ(third.FrameDuration(), 44);
    EXPECT_FALSE(third.HasFrameArray());
}

// Hand-built GIFs: frames versus blocks, disposal and transparency.
class GifBuilder {
public:
    // Writes the GIF89a signature, screen size and a global table of 2^tableBits entries. The
    // packed byte 0x80 | (tableBits - 1) sets the global-table flag with the size field, so 2 bits
    // gives 4 entries.
    GifBuilder(int w, int h, int tableBits = 2)
    {
        Put("GIF89a");
        Put16(w);
        Put16(h);
        m_bytes.push_back(uint8_t(0x80 | (tableBits - 1)));
        // Background colour index 0, followed by pixel aspect 0.
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        for (int i = 0; i < (1 << tableBits); ++i) {  // entry i = (i*60, 255 - i*60, i*30)
            m_bytes.push_back(uint8_t(i * 60));
            m_bytes.push_back(uint8_t(255 - i * 60));
            m_bytes.push_back(uint8_t(i * 30));
        }
    }
    // One block with uncompressed 2-bit codes.
    void Block(int x, int y, int w, int h, const std::vector<uint8_t>& pixels, int delay, int disposal, int transparent)
    {
        // The graphic control extension puts disposal in bits 2 to 4 and the transparency flag in
        // bit 0, with the delay little-endian. A negative transparent value means no flag and
        // index 0; the final 0 ends the extension.
        const uint8_t gce[] = {0x21, 0xF9, 4, uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0)), uint8_t(delay),
                               uint8_t(delay >> 8), uint8_t(transparent >= 0 ? transparent : 0), 0};
        m_bytes.insert(m_bytes.end(), gce, gce + sizeof gce);
        // Image descriptor: position, size, then a packed 0 for no local table and no interlace.
        m_bytes.push_back(0x2C);
        Put16(x);
        Put16(y);
        Put16(w);
        Put16(h);
        m_bytes.push_back(0);
        // Min code size 2: clear 4, eoi 5, width 3; a clear after every 2 literals.
        std::vector<int> codes = {4};
        // A clear after every two literals means the decoder adds only entry 6 before each reset.
        // The next code never reaches 8, so the width stays at 3 bits.
        int k = 0;
        for (uint8_t p : pixels) {
            codes.push_back(p);
            if (++k == 2) {
                codes.push_back(4);
                k = 0;
            }
        }
        codes.push_back(5);
        std::vector<uint8_t> data;
        uint32_t acc = 0;
        int bits = 0;
        // Codes are packed least significant bit first. For example, 4, 1, 1 gives acc 4 + 8 + 64
        // = 76, and 0x4C is emitted with one zero bit still pending.
        for (int c : codes) {
            acc |= uint32_t(c) << bits;
            bits += 3;
            while (bits >= 8) {
                data.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        }
        // Any leftover bits are flushed as a final partial byte.
        if (bits) data.push_back(uint8_t(acc));
        // The minimum code size is 2, matching the clear code 4 and end code 5.
        m_bytes.push_back(2);
        // The data is split into sub-blocks of at most 255 bytes, each preceded by its length
        // byte.
        for (size_t i = 0; i < data.size(); i += 255) {
            const size_t n = std::min<size_t>(255, data.size() - i);
            m_bytes.push_back(uint8_t(n));
            m_bytes.insert(m_bytes.end(), data.begin() + long(i), data.begin() + long(i + n));
        }
        // A zero-length sub-block ends the image data.
        m_bytes.push_back(0);
    }
    std::vector<uint8_t> Finish()
    {
        // 0x3B is the GIF trailer. Finish returns a copy, and the builder keeps its bytes.
        m_bytes.push_back(0x3B);
        return m_bytes;
    }

private:
    void Put(const char* s) { m_bytes.insert(m_bytes.end(), s, s + std::strlen(s)); }
    void Put16(int v)
    {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    std::vector<uint8_t> m_bytes;
};

// Index at (x, y) counted from the top of a decoded frame.
int IndexFromTop(const RasterImage& img, int x, int y)
{
    // Decoded rows are stored bottom-up, so top row y is row Height() - 1 - y.
    return img.PixelIndexAtFast(x, img.Height() - 1 - y);
}

// Two side-by-side 2 x 2 blocks with no delay and disposal 0 must merge into one 4 x 2 picture.
// The 4-entry table is expected to decode as 4 bits per pixel.
TEST(GifCompositing, DisjointBlocksWithoutDelayAreOnePicture)
{
    GifBuilder g(4, 2);
    g.Block(0, 0, 2, 2, {1, 1, 1, 1}, 0, 0, -1);
    g.Block(2, 0, 2, 2, {2, 3, 2, 3}, 0, 0, -1);
    const std::vector<uint8_t> bytes = g.Finish();
    RasterImage img;
    ASSERT_TRUE(img.Decode(bytes.data(), bytes.size(), kFormatGif)) << img.LastErrorText();
    EXPECT_EQ(img.FrameCount(), 1);
    EXPECT_EQ(img.BitsPerPixel(), 4);
    EXPECT_EQ(IndexFromTop(img, 1, 0), 1);
    EXPECT_EQ(IndexFromTop(img, 2, 1), 2);
    EXPECT_EQ(IndexFromTop(img, 3, 1), 3);
}

TEST(GifCompositing, OverlapDelayAndDisposalStartFrames)
{
    struct Row {
        const char* name;
        int delay, disposal;
        bool overlap;
        int frames;
    };
    // Each row changes one thing in the first block, or the second block's position. A delay,
    // disposal 2 or an overlapping second block must each start a new frame; disjoint blocks with
    // no delay do not.
    const Row rows[] = {
        {"delay ends a frame", 10, 0, false, 2},
        {"restore ends a frame", 0, 2, false, 2},
        {"overlap ends a frame", 0, 1, true, 2},
        {"disjoint without delay", 0, 1, false, 1},
    };
    for (const Row& r : rows) {
        GifBuilder g(4, 2);
        g.Block(0, 0, 2, 2, {1, 1, 1, 1}, r.delay, r.disposal, -1);
        // The overlap case moves the second block to x = 1, so it covers column 1 of the first
        // block.
        g.Block(r.overlap ? 1 : 2, 0, 2, 2, {2, 2, 2, 2}, 0, 0, -1);
        const std::vector<uint8_t> bytes = g.Finish();
        RasterImage img;
        ASSERT_TRUE(img.Decode(bytes.data(), bytes.size(), kFormatGif)) << r.name;
        EXPECT_EQ(img.FrameCount(), r.frames) << r.name;
    }
}

// Frame 0 uses disposal 1, so frame 1 is its left half 2 over frame 0's 1. Frame 1's disposal 2
// restores its rectangle, leaving frame 2's left half transparent.
TEST(GifCompositing, DisposalAndTransparencyShapeEachFrame)
{
    // Frame 0: full 4 x 2 of index 1. Frame 1: left half index 2 drawn with disposal 2
    // (restore, transparent 0). Frame 2: a right-half block whose index 0 is transparent.
    GifBuilder g(4, 2);
    g.Block(0, 0, 4, 2, {1, 1, 1, 1, 1, 1, 1, 1}, 5, 1, -1);
    g.Block(0, 0, 2, 2, {2, 2, 2, 2}, 5, 2, 0);
    g.Block(2, 0, 2, 2, {3, 0, 0, 3}, 5, 1, 0);
    const std::vector<uint8_t> bytes = g.Finish();
    RasterImage all;
    all.SetLoadAllFrames(true);
    ASSERT_TRUE(all.Decode(bytes.data(), bytes.size(), kFormatGif));
    ASSERT_EQ(all.FrameArraySize(), 3u);
    // Top (0, 0) is frame 1's own 2, and (3, 1) still shows frame 0's 1.
    const RasterImage& f1 = *all.FrameAt(1);
    EXPECT_EQ(IndexFromTop(f1, 0, 0), 2);
    EXPECT_EQ(IndexFromTop(f1, 3, 1), 1);
    EXPECT_EQ(f1.TransparentIndex(), -1);  // nothing transparent in frame 1
    const RasterImage& f2 = *all.FrameAt(2);
    // The restored left half is transparent; the right half keeps frame 0 where frame 2 is clear.
    ASSERT_GE(f2.TransparentIndex(), 0);
    // Pixels in the restored left half carry the transparent index rather than frame 0's 1.
    EXPECT_EQ(IndexFromTop(f2, 0, 0), f2.TransparentIndex());
    EXPECT_EQ(IndexFromTop(f2, 2, 0), 3);
    // Block pixel 0 at (3, 0) is transparent, so frame 0's 1 shows through; likewise at (2, 1).
    EXPECT_EQ(IndexFromTop(f2, 3, 0), 1);
    EXPECT_EQ(IndexFromTop(f2, 2, 1), 1);
    EXPECT_EQ(IndexFromTop(f2, 3, 1), 3);
}

TEST(GifCodeStreams, EveryCodingDecodesWithGiflib)
{
    // Option words 0, 1 and 2 are each tried at 1, 4 and 8 bits. The last check pairs 2 with the
    // vector named rle and 1 with the one named raw.
    for (uint32_t coding : {0u, 1u, 2u}) {
        for (int bpp : {1, 4, 8}) {
            RasterImage img;
            MakeImage(img, 301, 77, bpp);
            // Long runs for RLE and short ones for LZW.
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 301; ++x) img.SetPixelIndexFast(x, y, uint8_t(y % 2));
            img.SetFormatOptions(coding, kFormatGif);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(img.Encode(bytes, kFormatGif));
            // giflib's own reader, not ours.
            GifInMemory gif(bytes);
            // The whole image must come back as exactly one saved image.
            ASSERT_NE(gif.get(), nullptr) << "coding " << coding << " bpp " << bpp;
            ASSERT_EQ(gif->ImageCount, 1);
            const GifByteType* raster = gif->SavedImages[0].RasterBits;
            bool same = true;
            // giflib's raster is top-down and row-major with width 301, so raster row y matches
            // image row 76 - y.
            for (int32_t y = 0; y < 77; ++y)
                for (int32_t x = 0; x < 301; ++x)
                    same = same && raster[size_t(y) * 301 + size_t(x)] == img.PixelIndexAtFast(x, 76 - y);
            EXPECT_TRUE(same) << "coding " << coding << " bpp " << bpp;
        }
    }
    // RLE of a flat picture is far smaller than uncompressed.
    RasterImage flat;
    // Every pixel is set to index 7, so the whole picture is one run.
    MakeImage(flat, 500, 500, 8);
    flat.FillPixels(7);
    std::vector<uint8_t> rle, raw;
    flat.SetFormatOptions(2, kFormatGif);
    ASSERT_TRUE(flat.Encode(rle, kFormatGif));
    flat.SetFormatOptions(1, kFormatGif);
    ASSERT_TRUE(flat.Encode(raw, kFormatGif));
    // The run-length file must be at least 20 times smaller than the other.
    EXPECT_LT(rle.size() * 20, raw.size());
}

}  // namespace
