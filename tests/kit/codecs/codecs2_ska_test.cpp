// SKA: the codec object RasterImageSKA and the codec table's functions.
#include "codecs2_support.h"

#include "kit/codecs/raster_image_ska.h"

#include <cstring>

using namespace codecs2;

namespace {

// A well-formed SKA file of w x h whose pixel at file row r, column c is (r * w + c) mod 256
// and whose palette entry i is (i, 255 - i, i / 2).
std::vector<uint8_t> SkaFile(uint16_t w, uint16_t h)
{
    // Nine header bytes: width and height little-endian, then the fixed bytes 3, 0, 0, 0, 1. The
    // 768 palette bytes follow, then w bytes per row with no padding, so a file is 777 + w * h
    // bytes.
    std::vector<uint8_t> f = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 3, 0, 0, 0, 1};
    for (int i = 0; i < 256; ++i) {
        f.push_back(uint8_t(i));
        f.push_back(uint8_t(255 - i));
        f.push_back(uint8_t(i / 2));
    }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) f.push_back(uint8_t(r * w + c));
    return f;
}

// Runs the codec object directly, without PrepareDecode or DecodeInto's checks, so a refusal
// leaves whatever error text was already set.
bool DecodeSka(const std::vector<uint8_t>& bytes, RasterImage& img)
{
    RasterMemoryFile memory(bytes.data(), bytes.size());
    return RasterImageSKA(img).Decode(&memory);
}

}  // namespace

TEST(Codecs2Ska, DecodePlacesTheFirstFileRowAtTheTop)
{
    struct Row {
        const char* name;
        uint16_t w, h;
    };
    const Row rows[] = {
        {"width 4: rows without padding", 4, 3},
        {"width 5: padded rows", 5, 3},
        {"one pixel", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        ASSERT_TRUE(DecodeSka(SkaFile(row.w, row.h), img));
        EXPECT_EQ(img.BitsPerPixel(), 8);
        EXPECT_EQ(img.FormatId(), uint32_t(kFormatSka));
        ASSERT_EQ(img.Width(), row.w);
        ASSERT_EQ(img.Height(), row.h);
        for (int r = 0; r < row.h; ++r)
            for (int c = 0; c < row.w; ++c)
                ASSERT_EQ(img.PixelIndexAtFast(c, row.h - 1 - r), uint8_t(r * row.w + c)) << r << "," << c;
        // Entry 200 is (200, 255 - 200, 200 / 2).
        EXPECT_EQ(img.PaletteEntry(200), MakeRgbQuad(200, 55, 100));
    }
}

TEST(Codecs2Ska, RefusalsLeaveNoPixelsAndNoText)
{
    auto mutate = [](auto change) {
        std::vector<uint8_t> f = SkaFile(5, 4);
        change(f);
        return f;
    };
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each case changes one thing in a 5 x 4 file of 797 bytes. f[1] = 0x80 makes the width 0x8005
    // = 32773, and 9 + 700 bytes stop inside the 768-byte palette. The last case is a bare header
    // claiming 32767 x 32767.
    const Row rows[] = {
        {"byte 4 is 2", mutate([](auto& f) { f[4] = 2; })},
        {"last header bytes differ", mutate([](auto& f) { f[8] = 2; })},
        {"width above 32767", mutate([](auto& f) { f[1] = 0x80; })},
        {"height 0", mutate([](auto& f) { f[2] = f[3] = 0; })},
        {"header cut", mutate([](auto& f) { f.resize(8); })},
        {"palette cut", mutate([](auto& f) { f.resize(9 + 700); })},
        {"last row cut", mutate([](auto& f) { f.pop_back(); })},
        {"header demands 32767 x 32767", {0xFF, 0x7F, 0xFF, 0x7F, 3, 0, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        // The codec object must leave this text untouched when it refuses.
        img.Fail("earlier text");
        EXPECT_FALSE(DecodeSka(row.bytes, img));
        EXPECT_FALSE(img.HasImage());
        EXPECT_STREQ(img.LastErrorText(), "earlier text");
    }
    RasterImage img;
    // A null stream is refused as well.
    EXPECT_FALSE(RasterImageSKA(img).Decode(nullptr));
}

TEST(Codecs2Ska, TruncatedFileFailsAlsoWhenTheStreamSizeIsUnknown)
{
    // A stream that cannot tell its size: only the read counts can catch the short file.
    class UnsizedStream : public RasterMemoryFile {
    public:
        using RasterMemoryFile::RasterMemoryFile;
        // Size -1 reports an unknown size, so the 3 missing bytes show up only as short reads.
        int64_t Size() const override { return -1; }
    };
    std::vector<uint8_t> f = SkaFile(6, 5);
    f.resize(f.size() - 3);
    UnsizedStream stream(f.data(), f.size());
    RasterImage img;
    EXPECT_FALSE(RasterImageSKA(img).Decode(&stream));
    EXPECT_FALSE(img.HasImage());
}

TEST(Codecs2Ska, SizeOnlyStopsAfterTheHeader)
{
    std::vector<uint8_t> f = SkaFile(7, 3);
    // Only the 9 header bytes remain. With abort flag -1 the decode reads the size and succeeds
    // without pixel data.
    f.resize(9);
    RasterImage img;
    img.SetAbortFlag(-1);
    ASSERT_TRUE(DecodeSka(f, img));
    EXPECT_EQ(img.Width(), 7);
    EXPECT_EQ(img.Height(), 3);
    EXPECT_EQ(img.FormatId(), uint32_t(kFormatSka));
}

TEST(Codecs2Ska, TrailingBytesAreIgnored)
{
    std::vector<uint8_t> f = SkaFile(3, 2);
    // Four extra bytes after the last row.
    f.insert(f.end(), {1, 2, 3, 4});
    RasterImage img;
    EXPECT_TRUE(DecodeSka(f, img));
}

TEST(Codecs2Ska, EncodeWritesTheLayoutByteForByte)
{
    auto img = MakePatternImage(5, 2, 8);
    RasterMemoryFile memory;
    memory.OpenEmpty();
    ASSERT_TRUE(RasterImageSKA(*img).Encode(&memory));
    const std::vector<uint8_t>& f = memory.Buffer();
    // 777 bytes of header and palette, plus 5 * 2 pixel bytes.
    ASSERT_EQ(f.size(), 777u + 10u);
    const uint8_t header[9] = {5, 0, 2, 0, 3, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(f.data(), header, 9), 0);
    const RgbQuad e7 = img->PaletteEntry(7);
    // Entry 7's red, green and blue start at 9 + 7 * 3 = 30.
    EXPECT_EQ(f[9 + 21], e7.rgbRed);
    EXPECT_EQ(f[9 + 22], e7.rgbGreen);
    EXPECT_EQ(f[9 + 23], e7.rgbBlue);
    // The first row in the file is the top row (storage row 1).
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(f[777 + size_t(x)], img->PixelIndexAtFast(x, 1));
        // The second file row, at 777 + 5 = 782, is storage row 0.
        EXPECT_EQ(f[782 + size_t(x)], img->PixelIndexAtFast(x, 0));
    }
}

TEST(Codecs2Ska, RoundTripWidensOneAndFourBitImagesInPlace)
{
    for (int bpp : {1, 4, 8}) {
        SCOPED_TRACE(bpp);
        auto img = MakePatternImage(9, 5, bpp);
        const RasterImage original(*img);
        // Encoding widens 1-bit and 4-bit images to 8 bits with a 256-entry palette, keeping every
        // pixel's colour.
        const std::vector<uint8_t> bytes = Encoded(kitcodec::SkaEncode, *img);
        EXPECT_EQ(img->BitsPerPixel(), 8) << "saving as SKA widens the image itself";
        EXPECT_EQ(img->PaletteColorCount(), 256u);
        ExpectSameColours(original, *img);
        RasterImage back;
        ASSERT_TRUE(DecodeInto(kitcodec::SkaDecode, bytes, back));
        ExpectSameColours(original, back);
    }
}

TEST(Codecs2Ska, EncodeRefusals)
{
    RasterMemoryFile memory;
    memory.OpenEmpty();
    RasterImage empty;
    EXPECT_FALSE(RasterImageSKA(empty).Encode(&memory));
    EXPECT_STREQ(empty.LastErrorText(), "null image!!!");

    auto grey = MakePatternImage(2, 2, 8);
    EXPECT_FALSE(RasterImageSKA(*grey).Encode(nullptr));
    EXPECT_STREQ(grey->LastErrorText(), "null file handler");

    auto colour = MakePatternImage(2, 2, 24);
    EXPECT_FALSE(RasterImageSKA(*colour).Encode(&memory));
    EXPECT_STREQ(colour->LastErrorText(), "SKA Images must be 8 bit or less");

    // One pixel past the 32767 limit. The refusal comes before anything is written.
    RasterImage wide(32768, 1, 8);
    ASSERT_TRUE(wide.HasImage());
    EXPECT_FALSE(RasterImageSKA(wide).Encode(&memory));
    EXPECT_STREQ(wide.LastErrorText(), "SKA Images must be at most 32767 pixels wide and high");
    EXPECT_EQ(memory.Length(), 0u) << "nothing is written on a refusal";
}

TEST(Codecs2Ska, TableDecodeExplainsFailures)
{
    std::vector<uint8_t> f = SkaFile(4, 4);
    f.resize(f.size() - 1);
    RasterImage img;
    // Through the codec table a failure leaves the text "SKA: file is truncated".
    EXPECT_FALSE(DecodeInto(kitcodec::SkaDecode, f, img));
    EXPECT_STREQ(img.LastErrorText(), "SKA: file is truncated");
    // The probe accepts the file despite the missing byte, but refuses it once byte 4 is changed.
    EXPECT_TRUE(kitcodec::SkaProbe(f.data(), f.size()));
    f[4] = 2;
    EXPECT_FALSE(kitcodec::SkaProbe(f.data(), f.size()));
}
