// PSD: the merged picture of documents built here byte by byte, in every colour mode the
// reader takes, raw and PackBits; malformed documents.
#include "codecs2_support.h"

#include <cstring>

using namespace codecs2;
using namespace kitcodec;

namespace {

// Appends the low 16 bits of x, high byte first. Higher bits are dropped, so callers pass values
// below 65536.
void BE16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
// Appends x as four big-endian bytes by writing its high half, then its low half. For example,
// 0x00010203 gives 00 01 02 03.
void BE32(std::vector<uint8_t>& v, uint32_t x)
{
    BE16(v, x >> 16);
    BE16(v, x & 0xFFFF);
}

// PackBits of one row: literal runs only, in packets of at most 128 bytes, except that runs of
// three or more equal bytes are repeats (so both packet kinds appear).
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        // A repeat packet's header is 257 - run, so three copies give 254 and 128 copies give 129.
        // These headers never overlap the literal headers 0 to 127.
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // The literal grows until a run of three equal bytes begins at i + lit, 128 bytes are
        // taken, or the row ends. A pair of equal bytes stays literal. Example: {5,5,5,1,2} packs
        // as the repeat {254,5}, then the literal {1,1,2}.
        size_t lit = 1;
        while (i + lit < row.size() && lit < 128 && !(i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] &&
                                                        row[i + lit] == row[i + lit + 2]))
            ++lit;
        // A literal header is the byte count minus one, so 0 to 127.
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + lit));
        i += lit;
    }
    return out;
}

// A flattened document with no layers, turned into file bytes by Bytes(). There must be at least
// one channel and a non-zero height, since Bytes divides the first channel's size by height.
struct PsdDoc {
    uint16_t mode = 3;
    uint16_t depth = 8;
    uint32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> channels;  // each height rows of the row bytes
    std::vector<uint8_t> colourTable;
    bool rle = false;
    uint32_t dpi = 0;

    // Header fields land at fixed offsets: channel count at 12, height 14, width 18, depth 22,
    // mode 24, colour-mode data length 26. The malformed-document test patches these offsets
    // directly.
    std::vector<uint8_t> Bytes() const
    {
        // Signature, version 1 and six reserved zero bytes take the 12 bytes before the channel
        // count.
        std::vector<uint8_t> v = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
        BE16(v, uint32_t(channels.size()));
        BE32(v, height);
        BE32(v, width);
        BE16(v, depth);
        BE16(v, mode);
        BE32(v, uint32_t(colourTable.size()));
        v.insert(v.end(), colourTable.begin(), colourTable.end());
        std::vector<uint8_t> res;
        // One resolution resource under id 0x03ED, with an empty padded name and 16 data bytes.
        // Both resolutions are 16.16 fixed point, so 300 dpi is written as 300 << 16.
        if (dpi) {
            res = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0};
            BE32(res, 16);
            BE32(res, dpi << 16);
            BE16(res, 1);
            BE16(res, 1);
            BE32(res, dpi << 16);
            BE16(res, 1);
            BE16(res, 1);
        }
        // The length is 0 when dpi is unset. With no colour table either, the compression word
        // then sits at 26 + 4 + 4 + 4 = 38.
        BE32(v, uint32_t(res.size()));
        v.insert(v.end(), res.begin(), res.end());
        BE32(v, 0);  // no layers
        BE16(v, rle ? 1 : 0);
        // Bytes per row of one channel, taken from the first channel. For example, 9 pixels at 16
        // bits give 18, and 10 pixels at 1 bit give 2.
        const size_t rowBytes = channels[0].size() / height;
        if (!rle) {
            // Raw data is each whole channel in turn.
            for (const auto& c : channels) v.insert(v.end(), c.begin(), c.end());
            return v;
        }
        // RLE data starts with a table of 16-bit packed lengths, one per row, covering all rows of
        // channel 0 first. The packed rows follow in the same order.
        std::vector<std::vector<uint8_t>> rows;
        for (const auto& c : channels)
            for (uint32_t y = 0; y < height; ++y)
                rows.push_back(PackBits(std::vector<uint8_t>(c.begin() + long(y * rowBytes), c.begin() + long((y + 1) * rowBytes))));
        for (const auto& r : rows) BE16(v, uint32_t(r.size()));
        for (const auto& r : rows) v.insert(v.end(), r.begin(), r.end());
        return v;
    }
};

// A channel of w x h samples from a function, 8 or 16 bits.
template <typename F>
std::vector<uint8_t> Channel(uint32_t w, uint32_t h, int depth, F f)
{
    // Samples go row by row. At 16 bits each takes two bytes, high byte first, which doubles the
    // row size.
    std::vector<uint8_t> c;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t v = f(x, y);
            c.push_back(v);
            if (depth == 16) c.push_back(uint8_t(v * 7));  // low byte: dropped by the reader
        }
    return c;
}

// Pattern functions that give each channel a distinct value per pixel, wrapping modulo 256. For
// example, R(3, 2) = 62 and G(x, 4) = 164. B is 255 on the diagonal and 7 elsewhere.
uint8_t R(uint32_t x, uint32_t y) { return uint8_t(x * 20 + y); }
uint8_t G(uint32_t, uint32_t y) { return uint8_t(200 - y * 9); }
uint8_t B(uint32_t x, uint32_t y) { return uint8_t(x == y ? 255 : 7); }
uint8_t A(uint32_t x, uint32_t y) { return uint8_t(x * 30 + y * 3); }

}  // namespace

TEST(Codecs2Psd, RgbAndGreyInEveryStorage)
{
    struct Row {
        const char* name;
        uint16_t mode, depth;
        bool rle, alpha;
    };
    const Row rows[] = {
        {"RGB 8 bits raw", 3, 8, false, false},        {"RGB 8 bits RLE with alpha", 3, 8, true, true},
        {"RGB 16 bits RLE", 3, 16, true, false},       {"RGB 16 bits raw with alpha", 3, 16, false, true},
        {"grey 8 bits RLE with alpha", 1, 8, true, true}, {"grey 16 bits raw", 1, 16, false, false},
    };
    const uint32_t w = 9, h = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PsdDoc doc;
        doc.mode = row.mode;
        doc.depth = row.depth;
        doc.width = w;
        doc.height = h;
        doc.rle = row.rle;
        // Grey documents carry only the R channel. Alpha, when present, always follows the colour
        // channels.
        doc.channels.push_back(Channel(w, h, row.depth, R));
        if (row.mode == 3) {
            doc.channels.push_back(Channel(w, h, row.depth, G));
            doc.channels.push_back(Channel(w, h, row.depth, B));
        }
        if (row.alpha) doc.channels.push_back(Channel(w, h, row.depth, A));
        const std::vector<uint8_t> bytes = doc.Bytes();
        EXPECT_TRUE(PsdProbe(bytes.data(), bytes.size()));
        RasterImage img;
        ASSERT_TRUE(DecodeInto(PsdDecode, bytes, img));
        // 16-bit documents decode to 8 bits per channel, and the expected values are the high
        // bytes.
        EXPECT_EQ(img.BitsPerPixel(), row.mode == 3 ? 24 : 8);
        EXPECT_EQ(img.HasAlpha(), row.alpha);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // The image counts rows from the bottom, so document row y is read at h - 1 - y.
                const RgbQuad c = img.PixelColorAt(int(x), int(h - 1 - y));
                const RgbQuad e = row.mode == 3 ? MakeRgbQuad(R(x, y), G(x, y), B(x, y)) : MakeRgbQuad(R(x, y), R(x, y), R(x, y));
                ASSERT_EQ(c, e) << x << "," << y;
                if (row.alpha) {
                    ASSERT_EQ(img.AlphaAt(int(x), int(h - 1 - y)), A(x, y));
                }
            }
    }
}

TEST(Codecs2Psd, CmykIndexedBitmapAndResolution)
{
    // CMYK: stored values are 255 - ink.
    PsdDoc cmyk;
    cmyk.mode = 4;
    cmyk.width = 2;
    cmyk.height = 1;
    cmyk.dpi = 300;
    // Channels are C, M, Y, K, with 255 meaning no ink. Pixel 0 has only yellow at full ink. Pixel
    // 1 has full cyan and K stored as 128.
    cmyk.channels = {{255, 0}, {255, 255}, {0, 255}, {255, 128}};
    RasterImage a;
    ASSERT_TRUE(DecodeInto(PsdDecode, cmyk.Bytes(), a));
    EXPECT_EQ(a.PixelColorAt(0, 0), MakeRgbQuad(255, 255, 0)) << "yellow ink only";
    EXPECT_EQ(a.PixelColorAt(1, 0), MakeRgbQuad(0, 128, 128)) << "full cyan, half black";
    EXPECT_EQ(a.ResolutionX(), 300);
    EXPECT_EQ(a.ResolutionY(), 300);

    PsdDoc indexed;
    indexed.mode = 2;
    indexed.width = 3;
    indexed.height = 1;
    indexed.rle = true;
    // The table holds 256 reds, then 256 greens, then 256 blues. Entry i is therefore (i, 255 - i,
    // 9), and index 4 gives (4, 251, 9).
    indexed.colourTable.resize(768);
    for (int i = 0; i < 256; ++i) {
        indexed.colourTable[size_t(i)] = uint8_t(i);
        indexed.colourTable[256 + size_t(i)] = uint8_t(255 - i);
        indexed.colourTable[512 + size_t(i)] = 9;
    }
    // With RLE this 3-byte row packs as the single literal {2, 4, 4, 250}, since the pair of 4s is
    // too short for a repeat.
    indexed.channels = {{4, 4, 250}};
    RasterImage b;
    ASSERT_TRUE(DecodeInto(PsdDecode, indexed.Bytes(), b));
    EXPECT_EQ(b.BitsPerPixel(), 8);
    EXPECT_EQ(b.PixelIndexAt(2, 0), 250);
    EXPECT_EQ(b.PixelColorAt(0, 0), MakeRgbQuad(4, 251, 9));

    PsdDoc bitmap;
    bitmap.mode = 0;
    bitmap.depth = 1;
    bitmap.width = 10;
    bitmap.height = 1;
    // Ten 1-bit pixels need 2 bytes per row, most significant bit first. 0x80 sets pixel 0, and
    // 0x40 in the second byte sets pixel 9.
    bitmap.channels = {{0x80, 0x40}};
    RasterImage c;
    ASSERT_TRUE(DecodeInto(PsdDecode, bitmap.Bytes(), c));
    EXPECT_EQ(c.BitsPerPixel(), 1);
    EXPECT_EQ(c.PixelColorAt(0, 0), MakeRgbQuad(0, 0, 0)) << "1 is black";
    EXPECT_EQ(c.PixelColorAt(1, 0), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(c.PixelColorAt(9, 0), MakeRgbQuad(0, 0, 0));
}

TEST(Codecs2Psd, MalformedDocumentsFail)
{
    PsdDoc doc;
    doc.width = 4;
    doc.height = 4;
    doc.rle = true;
    doc.channels = {Channel(4, 4, 8, R), Channel(4, 4, 8, G), Channel(4, 4, 8, B)};
    const std::vector<uint8_t> good = doc.Bytes();
    // Copies the good document and overwrites bytes from offset at onward. The length never
    // changes.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> v = good;
        std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
        return v;
    };
    // Dropping the last 6 bytes leaves the packed rows shorter than the byte-count table promises.
    std::vector<uint8_t> cut(good.begin(), good.end() - 6);
    // Offsets follow the layout in Bytes: version at 4, channel count 12, height and width 14 to
    // 21, depth 22, mode 24, colour-mode length 26, compression 38.
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"empty", {}},
        {"cut in the packed rows", cut},
        {"version 3", patched(4, {0, 3})},
        {"no channels", patched(12, {0, 0})},
        {"Lab", patched(24, {0, 9})},
        {"32 bits", patched(22, {0, 32})},
        {"huge size", patched(14, {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF})},
        {"colour mode data longer than the file", patched(26, {0x7F, 0, 0, 0})},
        {"zip compression", patched(26 + 4 + 4 + 4, {0, 2})},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage img;
        EXPECT_FALSE(DecodeInto(PsdDecode, bytes, img));
    }
}
