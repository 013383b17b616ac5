// WMF over libwmf: a placeable metafile written here record by record renders to a 24-bit
// picture of its own size (the drawn area, as libwmf scans it); malformed metafiles fail with a text (EMF: emf_test.cpp).
#include "codecs2_support.h"

using namespace codecs2;
using namespace kitcodec;

namespace {

struct Wmf {
    std::vector<uint16_t> words;  // records after the header
    uint16_t objects = 0;
    uint32_t largest = 8;  // words of the largest record

    void Record(uint16_t function, const std::vector<uint16_t>& params)
    {
        const uint32_t size = 3 + uint32_t(params.size());
        largest = std::max(largest, size);
        words.push_back(uint16_t(size));
        words.push_back(uint16_t(size >> 16));
        words.push_back(function);
        words.insert(words.end(), params.begin(), params.end());
    }
    void SolidBrush(uint8_t r, uint8_t g, uint8_t b)
    {
        Record(0x02FC, {0, uint16_t(r | (g << 8)), b, 0});
        ++objects;
    }
    void NullPen()
    {
        Record(0x02FA, {5, 0, 0, 0, 0});
        ++objects;
    }

    // Placeable header for a box of w x h units at 96 units per inch, then the standard
    // header, the records and the end record.
    std::vector<uint8_t> Bytes(int16_t w, int16_t h)
    {
        Record(0x0000, {});
        std::vector<uint16_t> head = {0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(w), uint16_t(h), 96, 0, 0};
        uint16_t sum = 0;
        for (uint16_t v : head) sum ^= v;
        head.push_back(sum);
        const uint32_t total = 9 + uint32_t(words.size());
        std::vector<uint16_t> standard = {1, 9, 0x0300, uint16_t(total), uint16_t(total >> 16), objects,
                                         uint16_t(largest), uint16_t(largest >> 16), 0};
        std::vector<uint8_t> out;
        std::vector<uint16_t> all = head;
        all.insert(all.end(), standard.begin(), standard.end());
        all.insert(all.end(), words.begin(), words.end());
        for (uint16_t v : all) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
        return out;
    }
};

}  // namespace

TEST(Codecs2Wmf, PlaceableMetafileRendersAtItsSize)
{
    Wmf wmf;
    wmf.Record(0x020B, {0, 0});    // window origin
    wmf.Record(0x020C, {64, 96});  // window extent: height, width
    wmf.NullPen();
    wmf.Record(0x012D, {0});
    wmf.SolidBrush(255, 0, 0);
    wmf.Record(0x012D, {1});
    wmf.Record(0x041B, {64, 48, 0, 0});  // bottom, right, top, left
    wmf.SolidBrush(0, 0, 255);
    wmf.Record(0x012D, {2});
    wmf.Record(0x041B, {64, 96, 32, 48});
    const std::vector<uint8_t> bytes = wmf.Bytes(96, 64);
    EXPECT_TRUE(WmfProbe(bytes.data(), bytes.size()));
    RasterImage img;
    ASSERT_TRUE(DecodeInto(WmfDecode, bytes, img)) << img.LastErrorText();
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_NEAR(img.Width(), 96, 1);
    EXPECT_NEAR(img.Height(), 64, 1);
    EXPECT_FALSE(img.HasAlpha());
    // Rows from the bottom: the blue rectangle fills the lower right quarter.
    EXPECT_EQ(img.PixelColorAt(10, 32), MakeRgbQuad(255, 0, 0)) << "left half";
    EXPECT_EQ(img.PixelColorAt(80, 10), MakeRgbQuad(0, 0, 255)) << "lower right quarter";
    EXPECT_EQ(img.PixelColorAt(80, 50), MakeRgbQuad(255, 255, 255)) << "upper right: nothing drawn";
}

TEST(Codecs2Wmf, LargeMetafileIsScaledDownToItsLongestSide)
{
    // A header of 30000 x 15000 units at 96 per inch and nothing drawn: the picture keeps the
    // aspect with 4096 pixels on its longer side, white.
    Wmf wmf;
    wmf.Record(0x020B, {0, 0});  // window origin
    const std::vector<uint8_t> bytes = wmf.Bytes(30000, 15000);
    RasterImage img;
    ASSERT_TRUE(DecodeInto(WmfDecode, bytes, img)) << img.LastErrorText();
    EXPECT_EQ(img.Width(), 4096);
    EXPECT_EQ(img.Height(), 2048);
    EXPECT_EQ(img.PixelColorAt(4095, 2047), MakeRgbQuad(255, 255, 255));
}

TEST(Codecs2Wmf, DrawingThatWouldTakeMinutesFailsBeforeItStarts)
{
    // One ellipse outlined with a pen as wide as the picture: drawn by stamping the pen's
    // square at each point of the outline, minutes of work from 40 bytes of records.
    Wmf wmf;
    wmf.Record(0x020B, {0, 0});
    wmf.Record(0x020C, {100, 100});
    wmf.Record(0x02FA, {0, 100, 0, 0, 0});  // solid black pen, 100 units wide
    ++wmf.objects;
    wmf.Record(0x012D, {0});
    wmf.Record(0x0418, {90, 90, 10, 10});
    const std::vector<uint8_t> bytes = wmf.Bytes(4000, 4000);
    RasterImage img;
    EXPECT_FALSE(DecodeInto(WmfDecode, bytes, img));
    EXPECT_STREQ(img.LastErrorText(), "WMF: the metafile is too costly to draw");
}

TEST(Codecs2Wmf, PatternBrushWithoutABitmapFillsNothing)
{
    // A DIB pattern brush whose header declares no pixels: libwmf keeps it without a size,
    // and drawing with it as a pattern divided by zero.
    Wmf wmf;
    wmf.Record(0x020B, {0, 0});
    wmf.Record(0x020C, {64, 96});
    wmf.Record(0x0142, {5, 0, 40, 0, 0, 0, 0, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ++wmf.objects;
    wmf.Record(0x012D, {0});
    wmf.Record(0x041B, {60, 90, 4, 4});
    const std::vector<uint8_t> bytes = wmf.Bytes(96, 64);
    RasterImage img;
    ASSERT_TRUE(DecodeInto(WmfDecode, bytes, img)) << img.LastErrorText();
    EXPECT_EQ(img.PixelColorAt(40, 30), MakeRgbQuad(255, 255, 255)) << "inside the rectangle";

    // The same brush with an 8 x 8 red bitmap that the library reads fills the rectangle.
    Wmf good;
    good.Record(0x020B, {0, 0});
    good.Record(0x020C, {64, 96});
    std::vector<uint16_t> brush = {5, 0, 40, 0, 8, 0, 8, 0, 1, 24, 0, 0, 192, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 64 * 3 / 2; ++i) brush.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 0x00FF : 0xFF00);  // B G R = 0 0 255
    good.Record(0x0142, brush);
    ++good.objects;
    good.Record(0x012D, {0});
    good.Record(0x041B, {60, 90, 4, 4});
    const std::vector<uint8_t> filled = good.Bytes(96, 64);
    RasterImage red;
    ASSERT_TRUE(DecodeInto(WmfDecode, filled, red)) << red.LastErrorText();
    EXPECT_EQ(red.PixelColorAt(40, 30), MakeRgbQuad(255, 0, 0)) << "inside the rectangle";
}

TEST(Codecs2Wmf, EmptyEmfAndMalformedFilesFail)
{
    std::vector<uint8_t> emf(88, 0);
    emf[0] = 1;
    emf[4] = 88;
    emf[40] = ' ';
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    EXPECT_TRUE(WmfProbe(emf.data(), emf.size()));
    RasterImage a;
    EXPECT_FALSE(DecodeInto(WmfDecode, emf, a));
    EXPECT_STREQ(a.LastErrorText(), "EMF: the metafile has no size") << "a header without frame or bounds";

    Wmf wmf;
    wmf.Record(0x041B, {10, 10, 0, 0});
    std::vector<uint8_t> good = wmf.Bytes(20, 20);
    std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
    std::vector<uint8_t> noSize = Wmf().Bytes(0, 0);
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"empty", {}}, {"cut in the header", cut}, {"not a metafile", std::vector<uint8_t>(40, 7)}, {"no size", noSize}};
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage img;
        EXPECT_FALSE(DecodeInto(WmfDecode, bytes, img));
    }
}

TEST(Codecs2Wmf, BitmapsWhoseHeaderAsksForMoreThanTheirRecordHoldsFail)
{
    // META_DIBSTRETCHBLT over the whole 96 x 64 box: its header of 40 bytes, then the bits.
    auto stretch = [](int32_t width, int32_t height, uint16_t bpp, uint32_t compression, uint32_t colors,
                      const std::vector<uint16_t>& bits) {
        Wmf wmf;
        wmf.Record(0x020B, {0, 0});
        wmf.Record(0x020C, {64, 96});
        std::vector<uint16_t> p = {0x0020, 0x00CC, 2, 2, 0, 0, 64, 96, 0, 0};  // SRCCOPY, source, target
        for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) {
            p.push_back(uint16_t(v));
            p.push_back(uint16_t(v >> 16));
        }
        p.push_back(1);
        p.push_back(bpp);
        for (uint32_t v : {compression, 0u, 0u, 0u, colors, 0u}) {
            p.push_back(uint16_t(v));
            p.push_back(uint16_t(v >> 16));
        }
        p.insert(p.end(), bits.begin(), bits.end());
        wmf.Record(0x0B41, p);
        return wmf.Bytes(96, 64);
    };
    const std::vector<uint16_t> red = {0, 0x00FF, 0xFF00, 0, 0, 0x00FF, 0xFF00, 0};  // 2 rows: B G R B G R, 2 bytes of padding
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool draws;
    };
    const Row rows[] = {
        {"30000 x 30000 x 24 bits with 40 bytes of bits", stretch(30000, 30000, 24, 0, 0, std::vector<uint16_t>(20)), false},
        {"the same with its rows top down", stretch(30000, -30000, 24, 0, 0, std::vector<uint16_t>(20)), false},
        {"one row short", stretch(2, 3, 24, 0, 0, red), false},
        {"a colour table of 256 entries in 40 bytes", stretch(2, 2, 8, 0, 0, std::vector<uint16_t>(20)), false},
        {"run-length bits for 30000 x 30000 in 4 bytes", stretch(30000, 30000, 8, 1, 1, {0, 0, 0x0100, 0}), false},
        {"2 x 2 x 24 bits, whole", stretch(2, 2, 24, 0, 0, red), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        const bool ok = DecodeInto(WmfDecode, row.bytes, img);
        if (row.draws) {
            ASSERT_TRUE(ok) << img.LastErrorText();
            EXPECT_EQ(img.PixelColorAt(40, 30), MakeRgbQuad(255, 0, 0));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_STREQ(img.LastErrorText(), "WMF: a bitmap record gives a size that its data does not hold");
        EXPECT_FALSE(img.HasImage());
    }
}
