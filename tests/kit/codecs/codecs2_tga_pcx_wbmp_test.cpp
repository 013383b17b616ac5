// TGA, PCX and WBMP: round trips at every depth, hand-made files for the read-only variants,
// and malformed data.
#include "codecs2_support.h"

#include <cstring>

using namespace codecs2;
using namespace kitcodec;

namespace {

// One round-trip case. option is passed to SetFormatOptions for the format under test. expectBpp
// is the depth the decoder must give back, which can differ from bpp: TGA reads 1- and 4-bit
// sources back as 8 bits.
struct RoundTrip {
    const char* name;
    int bpp;
    bool alpha;
    uint32_t option;
    int expectBpp;
};

// Each row: a 13 x 7 pattern image is encoded, the bytes must pass the probe, and the decoded
// image must match the expected depth, the alpha flag and the colours. An ASSERT failure returns
// from this helper, so the later rows are skipped.
void CheckRoundTrips(EncodeFn encode, DecodeFn decode, ProbeFn probe, uint32_t formatId,
                     std::initializer_list<RoundTrip> rows)
{
    for (const RoundTrip& row : rows) {
        SCOPED_TRACE(row.name);
        // Odd sizes exercise row padding and partial bytes.
        auto img = MakePatternImage(13, 7, row.bpp, row.alpha);
        img->SetFormatOptions(row.option, formatId);
        const std::vector<uint8_t> bytes = Encoded(encode, *img);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(probe(bytes.data(), bytes.size()));
        RasterImage back;
        ASSERT_TRUE(DecodeInto(decode, bytes, back));
        EXPECT_EQ(back.BitsPerPixel(), row.expectBpp);
        EXPECT_EQ(back.HasAlpha(), row.alpha);
        ExpectSameColours(*img, back, row.alpha);
    }
}

}  // namespace

TEST(Codecs2Tga, RoundTripEveryDepth)
{
    // Option 0 gives RLE and 1 gives raw, as the row names put it. The last row expects an 8-bit
    // image with alpha to come back as 24 bits with alpha.
    CheckRoundTrips(TgaEncode, TgaDecode, TgaProbe, kFormatTga,
                    {
                        {"1 bit, RLE", 1, false, 0, 8},
                        {"4 bits, RLE", 4, false, 0, 8},
                        {"8 bits, RLE", 8, false, 0, 8},
                        {"8 bits, raw", 8, false, 1, 8},
                        {"24 bits, RLE", 24, false, 0, 24},
                        {"24 bits, raw", 24, false, 1, 24},
                        {"24 bits with alpha, RLE", 24, true, 0, 24},
                        {"8 bits with alpha: 32-bit file", 8, true, 1, 24},
                    });
}

TEST(Codecs2Tga, GreyPaletteIsWrittenAsGreyType)
{
    RasterImage img(6, 3, 8);
    img.SetGrayscalePalette();
    for (int x = 0; x < 6; ++x) img.SetPixelIndexFast(x, 1, uint8_t(x * 40));
    const std::vector<uint8_t> bytes = Encoded(TgaEncode, img);
    ASSERT_GE(bytes.size(), 18u);
    // Byte 2 of the 18-byte header is the image type and byte 1 the colour-map type, so a grey
    // palette must be written as type 11 with no map.
    EXPECT_EQ(bytes[2], 11) << "RLE grey";
    EXPECT_EQ(bytes[1], 0) << "no colour map";
    RasterImage back;
    ASSERT_TRUE(DecodeInto(TgaDecode, bytes, back));
    EXPECT_TRUE(back.HasGrayPalette());
    ExpectSameColours(img, back);
}

namespace {

// Builds the 18-byte little-endian TGA header. The colour-map type is 1 only when mapLength is
// non-zero, and the map and image origins stay 0. Width sits at bytes 12-13 and height at 14-15,
// so w = 300 gives 0x2C, 0x01.
std::vector<uint8_t> TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t bits, uint8_t descriptor,
                               uint16_t mapLength = 0, uint8_t mapBits = 0)
{
    return {0, uint8_t(mapLength ? 1 : 0), type, 0, 0, uint8_t(mapLength), uint8_t(mapLength >> 8), mapBits,
            0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), bits, descriptor};
}

}  // namespace

TEST(Codecs2Tga, ReadOnlyVariants)
{
    // 2 x 2 pictures; top row red, green; bottom row blue, white (as the picture shows).
    const RgbQuad red = MakeRgbQuad(255, 0, 0), green = MakeRgbQuad(0, 255, 0),
                  blue = MakeRgbQuad(0, 0, 255), white = MakeRgbQuad(255, 255, 255);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool alpha;
    };
    // Takes the header by value and appends the pixel bytes, so each row owns its whole file.
    auto with = [](std::vector<uint8_t> head, std::initializer_list<uint8_t> data) {
        head.insert(head.end(), data);
        return head;
    };
    // In the first row, descriptor 0x21 sets a top-left origin and one alpha bit, so 0xFC00 reads
    // as alpha 1, red 31. In the third row, bit 0x10 stores each row right to left, so its first
    // triple is the bottom row's right pixel (white). In the RLE row, the raw packet with header
    // 0x01 carries two pixels, green then blue, across the row end.
    const Row rows[] = {
        {"16 bits A1R5G5B5, top-left origin, one alpha bit", with(TgaHeader(2, 2, 2, 16, 0x21),
             {0x00, 0xFC, 0xE0, 0x83, 0x1F, 0x80, 0xFF, 0xFF}), true},
        {"15 bits, bottom-left origin", with(TgaHeader(2, 2, 2, 15, 0x00),
             {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}), false},
        {"24 bits right-to-left, bottom origin", with(TgaHeader(2, 2, 2, 24, 0x10),
             {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}), false},
        {"RLE packet running across rows, 24 bits top origin", with(TgaHeader(10, 2, 2, 24, 0x20),
             {0x00, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0, 0x00, 255, 255, 255}), false},
        {"palette with 16-bit entries", with(TgaHeader(1, 2, 2, 8, 0x00, 4, 16),
             {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F, 2, 3, 0, 1}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(TgaProbe(row.bytes.data(), row.bytes.size()));
        RasterImage img;
        ASSERT_TRUE(DecodeInto(TgaDecode, row.bytes, img));
        // Decoded rows are stored bottom-up, so y = 1 is the top row of these 2 x 2 pictures.
        EXPECT_EQ(img.PixelColorAt(0, 1), red);
        EXPECT_EQ(img.PixelColorAt(1, 1), green);
        EXPECT_EQ(img.PixelColorAt(0, 0), blue);
        EXPECT_EQ(img.PixelColorAt(1, 0), white);
        EXPECT_EQ(img.HasAlpha(), row.alpha);
        if (row.alpha) {
            EXPECT_EQ(img.AlphaAt(0, 1), 255);
            EXPECT_EQ(img.AlphaAt(1, 1), 255);
        }
    }
}

TEST(Codecs2Tga, ThirtyTwoBitsWithZeroAlphaLoadOpaque)
{
    std::vector<uint8_t> f = TgaHeader(2, 1, 1, 32, 0x08);
    // The bytes are B, G, R, A, so the colour reads back as (30, 20, 10). An all-zero alpha
    // channel makes the image load without alpha.
    f.insert(f.end(), {10, 20, 30, 0});
    RasterImage img;
    ASSERT_TRUE(DecodeInto(TgaDecode, f, img));
    EXPECT_FALSE(img.HasAlpha());
    EXPECT_EQ(img.PixelColorAt(0, 0), MakeRgbQuad(30, 20, 10));
}

TEST(Codecs2Tga, SixteenBitGreyWithAlphaReadsAsGreyAndAnAlphaPlane)
{
    // 2 x 2, top-left origin (descriptor 0x28: top origin, 8 alpha bits); each pixel a grey
    // byte then an alpha byte. Top row (10, a 0) (200, a 128); bottom row (30, a 255) (255, a 7).
    auto with = [](std::vector<uint8_t> head, std::initializer_list<uint8_t> data) {
        head.insert(head.end(), data);
        return head;
    };
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"uncompressed (type 3)", with(TgaHeader(3, 2, 2, 16, 0x28), {10, 0, 200, 128, 30, 255, 255, 7})},
        {"RLE (type 11), a raw packet across the row end",
         with(TgaHeader(11, 2, 2, 16, 0x28), {0x02, 10, 0, 200, 128, 30, 255, 0x00, 255, 7})},
    };
    // In the RLE row, header 0x02 is a raw packet of three grey-alpha pairs running from the top
    // row into the bottom one, and 0x00 is a raw packet of one pair.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(TgaProbe(row.bytes.data(), row.bytes.size()));
        RasterImage img;
        ASSERT_TRUE(DecodeInto(TgaDecode, row.bytes, img)) << img.LastErrorText();
        EXPECT_EQ(img.BitsPerPixel(), 8);
        EXPECT_TRUE(img.HasGrayPalette());
        ASSERT_TRUE(img.HasAlpha());
        // Expected grey index and alpha for each pixel; y = 1 is the top row because rows are
        // stored bottom-up.
        const struct {
            int32_t x, y;
            uint8_t grey, alpha;
        } pixels[] = {{0, 1, 10, 0}, {1, 1, 200, 128}, {0, 0, 30, 255}, {1, 0, 255, 7}};
        for (const auto& p : pixels) {
            EXPECT_EQ(img.PixelIndexAt(p.x, p.y), p.grey) << p.x << "," << p.y;
            EXPECT_EQ(img.AlphaAt(p.x, p.y), p.alpha) << p.x << "," << p.y;
        }
    }
    // A run packet repeats the grey and the alpha byte.
    RasterImage run;
    // Header 0x81 has the run bit set and a count of 1 + 1 = 2, so the single pair 44, 99 fills
    // both pixels of the row.
    ASSERT_TRUE(DecodeInto(TgaDecode, with(TgaHeader(11, 2, 1, 16, 0x08), {0x81, 44, 99}), run));
    for (int32_t x : {0, 1}) {
        EXPECT_EQ(run.PixelIndexAt(x, 0), 44);
        EXPECT_EQ(run.AlphaAt(x, 0), 99);
    }
    // Alpha bytes that are all 0 carry no alpha, as with 32 bits.
    const std::vector<uint8_t> clear = with(TgaHeader(3, 1, 1, 16, 0x08), {90, 0});
    RasterImage img;
    ASSERT_TRUE(DecodeInto(TgaDecode, clear, img));
    EXPECT_FALSE(img.HasAlpha());
    EXPECT_EQ(img.PixelIndexAt(0, 0), 90);
    // 16-bit grey that does not declare 8 alpha bits is refused.
    for (uint8_t descriptor : {0x00, 0x01, 0x20}) {
        // None of these descriptors has 8 in its low four bits, which give the alpha-bit count, so
        // the probe and the decoder both refuse them with the same text.
        const std::vector<uint8_t> other = with(TgaHeader(3, 1, 1, 16, descriptor), {90, 1});
        RasterImage refused;
        EXPECT_FALSE(TgaProbe(other.data(), other.size()));
        EXPECT_FALSE(DecodeInto(TgaDecode, other, refused));
        EXPECT_STREQ(refused.LastErrorText(), "TGA: grey images must have 8 bits, or 16 bits with 8 alpha bits");
    }
}

TEST(Codecs2Tga, MalformedFilesFail)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A 4 x 4 24-bit picture needs 48 bytes of pixels; 20 zero bytes leave it short.
    std::vector<uint8_t> cut = TgaHeader(2, 4, 4, 24, 0);
    cut.resize(cut.size() + 20);
    // 65535 x 65535 RLE with one run packet: 0xFF is a run of 128 pixels of B, G, R = 1, 2, 3, far
    // from filling the declared picture.
    std::vector<uint8_t> huge = TgaHeader(10, 65535, 65535, 24, 0);
    huge.insert(huge.end(), {0xFF, 1, 2, 3});
    const Row rows[] = {
        {"empty", {}},
        {"header only", TgaHeader(2, 4, 4, 24, 0)},
        {"raw data cut", cut},
        {"RLE header demanding 4 giga-pixels from 4 bytes", huge},
        {"zero width", TgaHeader(2, 0, 4, 24, 0)},
        {"palette type without colour map", TgaHeader(1, 2, 2, 8, 0)},
        {"unknown type", TgaHeader(5, 2, 2, 8, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        EXPECT_FALSE(DecodeInto(TgaDecode, row.bytes, img));
    }
}

TEST(Codecs2Pcx, RoundTripEveryDepth)
{
    // PCX reads every depth back at the depth it was written.
    CheckRoundTrips(PcxEncode, PcxDecode, PcxProbe, kFormatPcx,
                    {
                        {"1 bit", 1, false, 0, 1},
                        {"4 bits as four planes", 4, false, 0, 4},
                        {"8 bits with trailing palette", 8, false, 0, 8},
                        {"24 bits as three planes", 24, false, 0, 24},
                    });
}

TEST(Codecs2Pcx, ReadOnlyLayouts)
{
    // 4 x 1 pictures with indices 0, 1, 2, 3.
    auto header = [](uint8_t bits, uint8_t planes, uint16_t bpl) {
        // Builds a 128-byte PCX header for a 4 x 1 picture. Byte 2 = 1 selects RLE, and byte 8,
        // the low byte of xmax, makes the width xmax + 1 = 4. The 16-entry header palette gets
        // entry i = (16i, 8i, 255 - i), so entry 3 is (48, 24, 252), as checked below.
        std::vector<uint8_t> h(128, 0);
        h[0] = 0x0A;
        h[1] = 5;
        h[2] = 1;
        h[3] = bits;
        h[8] = 3;  // xmax
        for (int i = 0; i < 16; ++i) {
            h[16 + 3 * i] = uint8_t(i * 16);
            h[17 + 3 * i] = uint8_t(i * 8);
            h[18 + 3 * i] = uint8_t(255 - i);
        }
        h[65] = planes;
        h[66] = uint8_t(bpl);
        return h;
    };
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cga = header(2, 1, 2);
    cga.insert(cga.end(), {0x1B, 0x00});  // 00 01 10 11
    std::vector<uint8_t> twoPlanes = header(1, 2, 2);
    // Plane 0's byte 0x50 gives the low bits 0 1 0 1 and plane 1's byte 0x30 the high bits 0 0 1
    // 1, so the indices are 0, 1, 2, 3. Each plane line holds bpl = 2 bytes, hence the 0x00 pads.
    twoPlanes.insert(twoPlanes.end(), {0x50, 0x00, 0x30, 0x00});
    std::vector<uint8_t> raw4 = header(4, 1, 2);
    // Encoding byte 0 means no compression, so the nibbles of 0x01 0x23 give indices 0 to 3
    // directly.
    raw4[2] = 0;
    raw4.insert(raw4.end(), {0x01, 0x23});
    const Row rows[] = {
        {"2 bits, one plane", cga},
        {"1 bit, two planes", twoPlanes},
        {"4 bits, one plane, not compressed", raw4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        ASSERT_TRUE(DecodeInto(PcxDecode, row.bytes, img));
        // All three layouts (2 bits x 1 plane, 1 bit x 2 planes, 4 bits x 1 plane) come back as
        // 4-bit images.
        ASSERT_EQ(img.BitsPerPixel(), 4);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img.PixelIndexAt(x, 0), x) << x;
        EXPECT_EQ(img.PaletteEntry(3), MakeRgbQuad(48, 24, 252));
    }
}

TEST(Codecs2Pcx, EightBitsWithoutTrailingPaletteAreGreyAndRunsCrossRows)
{
    // Header for 8 bits, one plane and two bytes per line; xmax = 1 and ymax = 1 make the picture
    // 2 x 2.
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x0A;
    f[1] = 5;
    f[3] = 8;
    f[8] = 1;  // 2 x 1
    f[65] = 1;
    f[66] = 2;
    f[2] = 1;   // RLE
    f[10] = 1;  // 2 x 2
    // One run of three crosses from the first row into the second, as old writers do.
    f.insert(f.end(), {0xC3, 9, 0xC1, 200});
    RasterImage img;
    ASSERT_TRUE(DecodeInto(PcxDecode, f, img));
    EXPECT_TRUE(img.HasGrayPalette());
    // 0xC3 is a run of 3 of value 9: both pixels of the top row (y = 1) and the first pixel of the
    // bottom row. 0xC1 is then a run of 1 of value 200.
    EXPECT_EQ(img.PixelIndexAt(0, 1), 9);
    EXPECT_EQ(img.PixelIndexAt(1, 1), 9);
    EXPECT_EQ(img.PixelIndexAt(0, 0), 9);
    EXPECT_EQ(img.PixelIndexAt(1, 0), 200);
}

TEST(Codecs2Pcx, MalformedFilesFail)
{
    auto img = MakePatternImage(20, 20, 24);
    std::vector<uint8_t> good = Encoded(PcxEncode, *img);
    // The first 128 bytes are exactly the header, with no pixel data.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 128);
    std::vector<uint8_t> planes = good;
    planes[65] = 7;
    std::vector<uint8_t> shortLine = good;
    // Bytes per line become 3, while a 20-pixel plane line needs 20.
    shortLine[66] = 3;
    shortLine[67] = 0;
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"header only", cut}, {"seven planes", planes}, {"line shorter than the width", shortLine}, {"empty", {}}};
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage back;
        EXPECT_FALSE(DecodeInto(PcxDecode, bytes, back));
    }
}

TEST(Codecs2Wbmp, RoundTripAndThreshold)
{
    auto bw = MakePatternImage(13, 7, 1);
    // The pattern's two palette entries become pure black and white, so the 1-bit WBMP can carry
    // them unchanged.
    bw->SetPaletteEntry(0, 0, 0, 0);
    bw->SetPaletteEntry(1, 255, 255, 255);
    RasterImage back;
    ASSERT_TRUE(DecodeInto(WbmpDecode, Encoded(WbmpEncode, *bw), back));
    EXPECT_EQ(back.BitsPerPixel(), 1);
    ExpectSameColours(*bw, back);

    // Deeper images: white where the grey level is at least 128.
    RasterImage colour(4, 1, 24);
    colour.SetPixelColorFast(0, 0, MakeRgbQuad(128, 128, 128));
    colour.SetPixelColorFast(1, 0, MakeRgbQuad(127, 127, 127));
    colour.SetPixelColorFast(2, 0, MakeRgbQuad(0, 255, 0));   // grey 149
    colour.SetPixelColorFast(3, 0, MakeRgbQuad(255, 0, 0));   // grey 76
    RasterImage thresholded;
    ASSERT_TRUE(DecodeInto(WbmpDecode, Encoded(WbmpEncode, colour), thresholded));
    // 128 is the lowest grey that turns white and 127 stays black. Pure green (grey 149) and pure
    // red (grey 76) fall on either side of that edge.
    const int expected[] = {1, 0, 1, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(thresholded.PixelIndexAt(x, 0), expected[x]) << x;
}

TEST(Codecs2Wbmp, MultiByteIntegers)
{
    // Width 130 = 0x81 0x02, height 1.
    std::vector<uint8_t> f = {0, 0, 0x81, 0x02, 0x01};
    // A 130-pixel row takes 17 bytes (130 / 8 rounded up). All bytes are 0xFF, so the last pixel,
    // 129, reads as 1.
    f.resize(f.size() + 17, 0xFF);
    EXPECT_TRUE(WbmpProbe(f.data(), f.size()));
    RasterImage img;
    ASSERT_TRUE(DecodeInto(WbmpDecode, f, img));
    EXPECT_EQ(img.Width(), 130);
    EXPECT_EQ(img.PixelIndexAt(129, 0), 1);

    auto wide = MakePatternImage(300, 2, 1);
    const std::vector<uint8_t> bytes = Encoded(WbmpEncode, *wide);
    ASSERT_GE(bytes.size(), 5u);
    // 300 = 2 * 128 + 44 is written as 0x82 (the continuation bit plus 2), then 0x2C. Byte 4 is
    // the height 2, after the type byte and the fixed-header byte.
    EXPECT_EQ(bytes[2], 0x82);
    EXPECT_EQ(bytes[3], 0x2C);
    EXPECT_EQ(bytes[4], 0x02);
}

TEST(Codecs2Wbmp, MalformedFilesFail)
{
    // "endless integer" chains five continuation bytes before its last, a width of 42 bits. "rows
    // missing" is a 16 x 16 header with a single data byte. "huge header" gives a width and height
    // of 2^28 - 1 each, four 7-bit groups of all ones.
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"empty", {}},
        {"type 1", {1, 0, 1, 1, 0}},
        {"endless integer", {0, 0, 0x81, 0x81, 0x81, 0x81, 0x81, 1}},
        {"zero width", {0, 0, 0, 1, 0}},
        {"rows missing", {0, 0, 0x10, 0x10, 0}},
        {"huge header", {0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0}},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage img;
        EXPECT_FALSE(DecodeInto(WbmpDecode, bytes, img));
    }
}
