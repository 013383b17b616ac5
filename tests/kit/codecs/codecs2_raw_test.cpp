// Camera RAW over libraw: a small Bayer DNG built here, each demosaic method of the RAW
// option word, the resolution of the first directory, malformed files.
#include "codecs2_support.h"

#include <map>

using namespace codecs2;
using namespace kitcodec;

namespace {

// A little-endian TIFF/DNG writer: entries (tag -> type, count, payload), one directory.
struct Entry {
    // TIFF field type: 1 bytes, 2 ASCII, 3 short, 4 long, 5 rational, 10 signed rational.
    uint16_t type;
    uint32_t count;
    // Payload bytes in file order. Up to 4 bytes are stored inside the directory entry, and longer
    // payloads go out of line.
    std::vector<uint8_t> data;
};

// Little-endian, matching the 'II' header.
void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
Entry Shorts(std::initializer_list<uint32_t> values)
{
    Entry e{3, uint32_t(values.size()), {}};
    for (uint32_t v : values) Put16(e.data, v);
    return e;
}
Entry Long(uint32_t value)
{
    Entry e{4, 1, {}};
    Put32(e.data, value);
    return e;
}
Entry Bytes(std::initializer_list<uint8_t> values)
{
    return Entry{1, uint32_t(values.size()), std::vector<uint8_t>(values)};
}
// The count includes the terminating zero byte.
Entry Ascii(const std::string& text)
{
    Entry e{2, uint32_t(text.size() + 1), std::vector<uint8_t>(text.begin(), text.end())};
    e.data.push_back(0);
    return e;
}
// Each value takes 8 bytes, numerator then denominator. Signed values are written as their bit
// pattern.
Entry Rationals(std::initializer_list<std::pair<int32_t, int32_t>> values, bool isSigned = false)
{
    Entry e{uint16_t(isSigned ? 10 : 5), uint32_t(values.size()), {}};
    for (auto [n, d] : values) {
        Put32(e.data, uint32_t(n));
        Put32(e.data, uint32_t(d));
    }
    return e;
}

// A w x h RGGB Bayer DNG of 16-bit samples: left half bright red, right half mid grey.
std::vector<uint8_t> BayerDng(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Sites at an even row and even column are red, those at an odd row and odd column
            // blue, and the rest green. This matches the pattern 0, 1, 1, 2 given under tag 33422.
            const bool red = (y % 2 == 0) && (x % 2 == 0);
            const bool blue = (y % 2 == 1) && (x % 2 == 1);
            uint32_t v = 20000;
            // In the left half red sites get 60000 and the others 3000. Every site of the right
            // half is 20000.
            if (x < w / 2) v = red ? 60000 : 3000;
            else if (red || blue) v = 20000;
            Put16(pixels, v);
        }
    // std::map keeps the tags in ascending order, as TIFF directories require.
    std::map<uint16_t, Entry> entries;
    entries[254] = Long(0);
    entries[256] = Long(w);
    entries[257] = Long(h);
    entries[258] = Shorts({16});
    entries[259] = Shorts({1});
    entries[262] = Shorts({32803});
    entries[271] = Ascii("Kitcam");
    entries[272] = Ascii("K1");
    entries[273] = Long(0);  // patched below
    entries[274] = Shorts({1});
    entries[277] = Shorts({1});
    entries[278] = Long(h);
    entries[279] = Long(uint32_t(pixels.size()));
    entries[282] = Rationals({{300, 1}});
    entries[283] = Rationals({{300, 1}});
    entries[284] = Shorts({1});
    entries[296] = Shorts({2});
    entries[33421] = Shorts({2, 2});
    entries[33422] = Bytes({0, 1, 1, 2});
    entries[50706] = Bytes({1, 4, 0, 0});
    entries[50708] = Ascii("Kitcam K1");
    entries[50717] = Long(65535);
    entries[50721] = Rationals({{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}, true);
    entries[50728] = Rationals({{1, 1}, {1, 1}, {1, 1}});
    entries[50778] = Shorts({21});

    // Layout: header, directory, out-of-line values, pixels.
    const uint32_t dirSize = 2 + uint32_t(entries.size()) * 12 + 4;
    // With the 25 entries here the directory takes 2 + 25 * 12 + 4 = 306 bytes, so out-of-line
    // values start at 314.
    uint32_t extraAt = 8 + dirSize;
    std::vector<uint8_t> extra;
    for (auto& [tag, e] : entries)
        if (e.data.size() > 4) {
            // Each out-of-line value starts at an even offset. The entry loop pads its cursor the
            // same way, so the offsets it writes match this buffer.
            if (extra.size() % 2) extra.push_back(0);
            extra.insert(extra.end(), e.data.begin(), e.data.end());
        }
    const uint32_t pixelsAt = extraAt + uint32_t(extra.size()) + (extra.size() % 2);
    // Replaced after the layout is computed. The new value is still 4 bytes and inline, so no
    // offset moves.
    entries[273] = Long(pixelsAt);
    std::vector<uint8_t> f = {'I', 'I', 42, 0};
    Put32(f, 8);
    Put16(f, uint32_t(entries.size()));
    uint32_t cursor = extraAt;
    for (auto& [tag, e] : entries) {
        Put16(f, tag);
        Put16(f, e.type);
        Put32(f, e.count);
        if (e.data.size() <= 4) {
            std::vector<uint8_t> inline4 = e.data;
            inline4.resize(4, 0);
            f.insert(f.end(), inline4.begin(), inline4.end());
        } else {
            if ((cursor - extraAt) % 2) ++cursor;
            Put32(f, cursor);
            cursor += uint32_t(e.data.size());
        }
    }
    // A next-directory offset of 0 makes this the only directory.
    Put32(f, 0);
    f.insert(f.end(), extra.begin(), extra.end());
    // Pads up to the even pixelsAt computed above.
    if (extra.size() % 2) f.push_back(0);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

}  // namespace

TEST(Codecs2Raw, BayerDngDecodesWithEveryDemosaicMethod)
{
    const std::vector<uint8_t> dng = BayerDng(64, 48);
    EXPECT_TRUE(RawProbe(dng.data(), dng.size()));
    // Each value goes in as the RAW option word, and every check below must hold for all of them.
    for (uint32_t method : {0u, 1u, 2u, 3u, 9u}) {
        SCOPED_TRACE(method);
        RasterImage img;
        img.SetFormatOptions(method, kFormatRaw);
        ASSERT_TRUE(DecodeInto(RawDecode, dng, img)) << img.LastErrorText();
        EXPECT_EQ(img.BitsPerPixel(), 24);
        EXPECT_EQ(img.ResolutionX(), 300);
        EXPECT_EQ(img.ResolutionY(), 300);
        // Allows up to 4 fewer columns and rows than the 64 x 48 written.
        ASSERT_GE(img.Width(), 60);
        ASSERT_GE(img.Height(), 44);
        // Away from the edges and the seam: the left half is red, the right half neutral.
        const RgbQuad left = img.PixelColorAt(img.Width() / 4, img.Height() / 2);
        const RgbQuad right = img.PixelColorAt(img.Width() * 3 / 4, img.Height() / 2);
        EXPECT_GT(left.rgbRed, left.rgbGreen + 60);
        EXPECT_GT(left.rgbRed, left.rgbBlue + 60);
        EXPECT_NEAR(right.rgbRed, right.rgbGreen, 12);
        EXPECT_NEAR(right.rgbBlue, right.rgbGreen, 12);
    }
}

TEST(Codecs2Raw, SizeOnlyAndAbort)
{
    const std::vector<uint8_t> dng = BayerDng(32, 24);
    RasterImage sized;
    // -1 asks for the size only.
    sized.SetAbortFlag(-1);
    // Calls RawDecode directly, because DecodeInto counts a result without pixels as a failure.
    RasterMemoryFile memory(dng.data(), dng.size());
    ASSERT_TRUE(RawDecode(sized, memory)) << sized.LastErrorText();
    EXPECT_FALSE(sized.HasImage());  // the size only: no pixels
    EXPECT_GE(sized.Width(), 30);

    RasterImage stopped;
    // An abort flag of 1 must make the decode fail.
    stopped.SetAbortFlag(1);
    EXPECT_FALSE(DecodeInto(RawDecode, dng, stopped));
}

TEST(Codecs2Raw, MalformedFilesFail)
{
    std::vector<uint8_t> dng = BayerDng(32, 24);
    // These 200 bytes hold no out-of-line value and no pixel.
    std::vector<uint8_t> cut(dng.begin(), dng.begin() + 200);
    std::vector<uint8_t> noise = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The header points the directory at offset 8, so the entry count comes from the noise. Its
    // first bytes, 7 and 38, give 9735 entries, far more than 300 bytes can hold.
    for (int i = 0; i < 300; ++i) noise.push_back(uint8_t(i * 31 + 7));
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"empty", {}},
        {"directory only", cut},
        {"TIFF header and noise", noise},
        {"not a raw file", std::vector<uint8_t>(64, 'x')},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage img;
        EXPECT_FALSE(DecodeInto(RawDecode, bytes, img));
    }
}
