// PNM, Sun raster and PGX: round trips, the read-only variants as inline files, malformed data.
#include "codecs2_support.h"

#include <cstring>
#include <string>

using namespace codecs2;
using namespace kitcodec;

namespace {

// Builds file bytes from a text header followed by raw binary bytes, with no terminator between or
// after them.
std::vector<uint8_t> Bytes(const std::string& text, std::initializer_list<uint8_t> tail = {})
{
    std::vector<uint8_t> v(text.begin(), text.end());
    v.insert(v.end(), tail);
    return v;
}

// Decodes each row into a fresh image and expects every one to fail, naming the row in the trace.
void ExpectFails(DecodeFn decode, std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> rows)
{
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage img;
        EXPECT_FALSE(DecodeInto(decode, bytes, img));
    }
}

}  // namespace

// The encoder picks the PNM kind from depth and palette. A black-and-white 1-bit picture stays P4
// at 1 bit, and an 8-bit grey palette becomes P5 at 8 bits. Every colour palette becomes P6 and
// reads back at 24 bits. bytes[1] is the digit after the 'P'.
TEST(Codecs2Pnm, RoundTripChoosesTheKind)
{
    struct Row {
        const char* name;
        int bpp;
        bool greyPalette;
        char kind;
        int backBpp;
    };
    const Row rows[] = {
        {"colour palette 1 bit: P6", 1, false, '6', 24},
        {"black and white 1 bit: P4", 1, true, '4', 1},
        {"colour 4 bits: P6", 4, false, '6', 24},
        {"grey 8 bits: P5", 8, true, '5', 8},
        {"colour 8 bits: P6", 8, false, '6', 24},
        {"24 bits: P6", 24, false, '6', 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto img = MakePatternImage(11, 5, row.bpp);
        if (row.greyPalette) {
            if (row.bpp == 1) {
                // Entry 0 is white and entry 1 is black, the PBM order in which a 1 bit is black;
                // only that order counts as black and white here.
                img->SetPaletteEntry(0, 255, 255, 255);
                img->SetPaletteEntry(1, 0, 0, 0);
            } else {
                img->SetGrayscalePalette();
            }
        }
        const std::vector<uint8_t> bytes = Encoded(PnmEncode, *img);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[1], row.kind);
        RasterImage back;
        ASSERT_TRUE(DecodeInto(PnmDecode, bytes, back));
        EXPECT_EQ(back.BitsPerPixel(), row.backBpp);
        ExpectSameColours(*img, back);
    }
}

// Row y = 1 is the top row of a two-row picture, so (0, 1) is the first sample of each file and
// (1, 0) is the last. In P3, 500 of 1000 scales to 128. In the 16-bit rows each sample is two
// big-endian bytes, so 0xFFFF is full. In P4 each row fills a byte of its own: 0x80 sets the
// top-left pixel and 0x40 the bottom-right one, both black.
TEST(Codecs2Pnm, PlainAndWideSamples)
{
    // 2 x 2 pictures, top row first in the files.
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        RgbQuad topLeft, bottomRight;
    };
    const RgbQuad black{}, white = MakeRgbQuad(255, 255, 255);
    const Row rows[] = {
        {"P1 with a comment and packed digits", Bytes("P1\n# made by hand\n2 2\n10\n01\n"), black, black},
        {"P2 with maxval 15", Bytes("P2 2 2 15\n0 15\n7 15\n"), black, white},
        {"P3 with maxval 1000", Bytes("P3\n2 2\n1000\n1000 0 500  0 0 0\n0 0 0  0 1000 0\n"),
         MakeRgbQuad(255, 0, 128), MakeRgbQuad(0, 255, 0)},
        {"P5 with 16-bit samples", Bytes("P5\n2 2\n65535\n", {0, 0, 0x80, 0, 0x12, 0x34, 0xFF, 0xFF}), black, white},
        {"P6 with 16-bit samples", Bytes("P6 2 2 65535\n", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}),
         MakeRgbQuad(255, 0, 0), MakeRgbQuad(0, 0, 255)},
        {"P4", Bytes("P4\n2 2\n", {0x80, 0x40}), black, black},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(PnmProbe(row.bytes.data(), row.bytes.size()));
        RasterImage img;
        ASSERT_TRUE(DecodeInto(PnmDecode, row.bytes, img));
        EXPECT_EQ(img.PixelColorAt(0, 1), row.topLeft);
        EXPECT_EQ(img.PixelColorAt(1, 0), row.bottomRight);
    }
    RasterImage grey;
    ASSERT_TRUE(DecodeInto(PnmDecode, rows[1].bytes, grey));
    // Pixel (0, 0) is the bottom-left sample, 7. Traced: (7 * 255 + 7) / 15 = 1792 / 15 = 119 in
    // integer division. The grey picture keeps this as a palette index.
    EXPECT_EQ(grey.PixelIndexAt(0, 0), 119) << "7 of 15 is (7 * 255 + 7) / 15";
}

TEST(Codecs2Pnm, MalformedFilesFail)
{
    // maxval must lie in 1..65535, so both 0 and 70000 fail. The size cases cover a product too
    // large to allocate and a number too long for any integer type.
    ExpectFails(PnmDecode, {
                               {"empty", {}},
                               {"P7", Bytes("P7\n1 1\n255\n", {0})},
                               {"missing height", Bytes("P5\n4\n")},
                               {"maxval 0", Bytes("P5 1 1 0\n", {0})},
                               {"maxval 70000", Bytes("P5 1 1 70000\n", {0, 0})},
                               {"binary rows cut", Bytes("P6 4 4 255\n", {1, 2, 3})},
                               {"plain samples cut", Bytes("P2 3 1 255\n1 2")},
                               {"absurd size", Bytes("P5 99999999 99999999 255\n", {0})},
                               {"number overflow", Bytes("P5 99999999999999999999 1 255\n", {0})},
                           });
}

TEST(Codecs2Ras, RoundTripEveryDepth)
{
    // A 4-bit picture comes back at 8 bits; the other depths keep theirs. Colours must match in
    // every case.
    for (int bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(bpp);
        auto img = MakePatternImage(13, 6, bpp);
        const std::vector<uint8_t> bytes = Encoded(RasEncode, *img);
        EXPECT_TRUE(RasProbe(bytes.data(), bytes.size()));
        RasterImage back;
        ASSERT_TRUE(DecodeInto(RasDecode, bytes, back));
        EXPECT_EQ(back.BitsPerPixel(), bpp == 4 ? 8 : bpp);
        ExpectSameColours(*img, back);
    }
}

namespace {

// Eight big-endian words: the Sun raster magic, width, height, depth, a zero fifth word, the type,
// the map type and the map length. No pixel data follows.
std::vector<uint8_t> RasHeader(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, uint32_t mapType = 0,
                               uint32_t mapLength = 0)
{
    std::vector<uint8_t> v;
    for (uint32_t word : {0x59A66A95u, w, h, depth, 0u, type, mapType, mapLength})
        for (int shift = 24; shift >= 0; shift -= 8) v.push_back(uint8_t(word >> shift));
    return v;
}

}  // namespace

// Each file holds a 3 x 1 picture: red, green and 0x80 grey. Rows are padded to an even length,
// hence the tenth byte. In the 32-bit row each pixel is a pad byte, then blue, green, red. In the
// RLE row, 0x80 0x02 0x80 repeats 0x80 three times to give the grey pixel, and 0x80 0 is a single
// escaped 0x80 that fills the pad byte.
TEST(Codecs2Ras, ReadOnlyVariants)
{
    // 3 x 1: red, green, 0x80-grey.
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto with = [](std::vector<uint8_t> head, std::initializer_list<uint8_t> data) {
        head.insert(head.end(), data);
        return head;
    };
    const Row rows[] = {
        {"RGB type, 24 bits", with(RasHeader(3, 1, 24, 3), {255, 0, 0, 0, 255, 0, 128, 128, 128, 0})},
        {"32 bits XBGR", with(RasHeader(3, 1, 32, 1), {0, 0, 0, 255, 0, 0, 255, 0, 0, 128, 128, 128})},
        {"RLE with an escaped 0x80 and a run", with(RasHeader(3, 1, 24, 2),
             {0, 0, 255, 0, 255, 0, 0x80, 0x02, 0x80, 0})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        ASSERT_TRUE(DecodeInto(RasDecode, row.bytes, img));
        EXPECT_EQ(img.PixelColorAt(0, 0), MakeRgbQuad(255, 0, 0));
        EXPECT_EQ(img.PixelColorAt(1, 0), MakeRgbQuad(0, 255, 0));
        EXPECT_EQ(img.PixelColorAt(2, 0), MakeRgbQuad(128, 128, 128));
    }
    // 1 bit without a colour map: 1 is black.
    RasterImage bits;
    // 0x40 leaves the first bit clear, so pixel 0 is white, and sets the second bit, so pixel 1 is
    // black. The trailing 0 pads the row to 16 bits.
    ASSERT_TRUE(DecodeInto(RasDecode, with(RasHeader(2, 1, 1, 1), {0x40, 0}), bits));
    EXPECT_EQ(bits.PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(bits.PixelColorAt(1, 0), MakeRgbQuad(0, 0, 0));
}

TEST(Codecs2Ras, MalformedFilesFail)
{
    // A 16 x 16 picture at 8 bits needs 256 bytes of rows, but only 100 follow the header.
    std::vector<uint8_t> cut = RasHeader(16, 16, 8, 1);
    cut.resize(cut.size() + 100);
    // A 7-byte colour map cannot be divided into whole three-byte entries.
    ExpectFails(RasDecode, {
                               {"empty", {}},
                               {"header only", RasHeader(4, 4, 8, 1)},
                               {"rows cut", cut},
                               {"16 bits", RasHeader(1, 1, 16, 1)},
                               {"type 5", RasHeader(1, 1, 8, 5)},
                               {"colour map of 7 bytes", RasHeader(1, 1, 8, 1, 1, 7)},
                               {"absurd size", RasHeader(0x7FFFFFFF, 0x7FFFFFFF, 24, 2)},
                           });
}

TEST(Codecs2Pgx, RoundTripAndGreyLevels)
{
    RasterImage grey(7, 3, 8);
    grey.SetGrayscalePalette();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) grey.SetPixelIndexFast(x, y, uint8_t(x * 36 + y));
    const std::vector<uint8_t> bytes = Encoded(PgxEncode, grey);
    // The header is exactly the 14 text bytes checked below, followed by one byte per sample: 7 *
    // 3 = 21 bytes with no row padding.
    ASSERT_EQ(bytes.size(), 14u + 21u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 14), "PG ML + 8 7 3\n");
    RasterImage back;
    ASSERT_TRUE(DecodeInto(PgxDecode, bytes, back));
    ExpectSameColours(grey, back);

    // PGX holds a single grey channel, so a colour pixel is saved as grey. Pure green reads back
    // as index 149.
    RasterImage colour(1, 1, 24);
    colour.SetPixelColorFast(0, 0, MakeRgbQuad(0, 255, 0));
    RasterImage greyBack;
    ASSERT_TRUE(DecodeInto(PgxDecode, Encoded(PgxEncode, colour), greyBack));
    EXPECT_EQ(greyBack.PixelIndexAt(0, 0), 149);
}

TEST(Codecs2Pgx, ReadOnlyVariants)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t first, second;
    };
    // Samples are scaled to 8 bits. 12-bit 0x0FFF gives 255, and little-endian 0x0800 (2048 of
    // 4095) gives 128. Signed 8-bit -128 and 127 give 0 and 255. A 1-bit 1 gives 255.
    const Row rows[] = {
        {"12 bits big-endian", Bytes("PG ML + 12 2 1\n", {0x0F, 0xFF, 0x00, 0x00}), 255, 0},
        {"12 bits little-endian", Bytes("PG LM 12 2 1\n", {0xFF, 0x0F, 0x00, 0x08}), 255, 128},
        {"8 bits signed", Bytes("PG ML -8 2 1\n", {0x80, 0x7F}), 0, 255},
        {"1 bit", Bytes("PG ML +1 2 1\n", {1, 0}), 255, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(PgxProbe(row.bytes.data(), row.bytes.size()));
        RasterImage img;
        ASSERT_TRUE(DecodeInto(PgxDecode, row.bytes, img));
        EXPECT_EQ(img.PixelIndexAt(0, 0), row.first);
        EXPECT_EQ(img.PixelIndexAt(1, 0), row.second);
    }
}

TEST(Codecs2Pgx, MalformedFilesFail)
{
    // The header must name a byte order, depth 17 is refused, three samples cannot fill a 4 x 4
    // picture, and the last size is too large to allocate.
    ExpectFails(PgxDecode, {
                               {"empty", {}},
                               {"no byte order", Bytes("PG + 8 1 1\n", {0})},
                               {"depth 17", Bytes("PG ML + 17 1 1\n", {0, 0, 0})},
                               {"rows cut", Bytes("PG ML + 8 4 4\n", {0, 1, 2})},
                               {"absurd size", Bytes("PG ML + 8 2000000000 2000000000\n", {0})},
                           });
}
