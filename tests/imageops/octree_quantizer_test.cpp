// Tests of imageops/octree_quantizer: leaf counts of 24-bit and paletted pictures, the order
// and rounding of the palette, the reduction to fewer than 16 entries, fourth bytes, and the
// bitmaps it refuses.
#include "imageops/octree_quantizer.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace fixtures;

namespace {

std::vector<uint32_t> Palette(const RasterImage& img, uint32_t asked, uint32_t bits = 8)
{
    COctreeQuantizer q(asked, bits);
    EXPECT_TRUE(q.BuildFromImage(img));
    std::vector<RgbQuad> table(std::max(asked, 16u));
    const int n = q.FillPaletteTable(table.data());
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Word(table[size_t(i)]) | (uint32_t(table[size_t(i)].rgbReserved) << 24));
    return out;
}

}  // namespace

TEST(OctreeQuantizer, PaletteOrderAndMeans)
{
    // A 1 x n picture per row of the table; "pixels" are listed left to right.
    struct Case {
        const char* what;
        std::vector<uint32_t> pixels;
        uint32_t asked, bits;
        std::vector<uint32_t> expect;
    } cases[] = {
        {"one colour: one entry, fourth byte 0", {0x123456, 0x123456, 0x123456}, 256, 8, {0x123456}},
        {"pre-order of the child index 4R + 2G + B: blue, green, red",
         {0xFF0000, 0x00FF00, 0x0000FF}, 256, 8, {0x0000FF, 0x00FF00, 0xFF0000}},
        {"a leaf of 0 and 1 gives 1 (0.5 + 0.5 truncated)", {0x000000, 0x000001}, 256, 7, {0x000001}},
        {"a leaf of 0, 0 and 1 gives 0 (0.83 truncated)", {0x000000, 0x000000, 0x000001}, 256, 7, {0x000000}},
        {"three colours, five asked: three written", {0x100000, 0x200000, 0x300000}, 5, 8,
         {0x100000, 0x200000, 0x300000}},
    };
    for (const Case& c : cases) {
        auto img = Rgb24({c.pixels});
        EXPECT_EQ(Palette(*img, c.asked, c.bits), c.expect) << c.what;
    }
}

// 16 reds k * 16 with k + 1 pixels each give 16 leaves in red order; five entries asked are the
// pixel-weighted means of the leaves 0-2, 3-5, 6-8, 9-11 and 12-15.
TEST(OctreeQuantizer, FewerThanSixteenEntries)
{
    std::vector<uint32_t> row;
    for (uint32_t k = 0; k < 16; ++k)
        for (uint32_t n = 0; n <= k; ++n) row.push_back((k * 16) << 16);
    auto img = Rgb24({row});
    COctreeQuantizer q(5, 8);
    ASSERT_TRUE(q.BuildFromImage(*img));
    EXPECT_EQ(q.LeafCount(), 16u);
    RgbQuad table[16] = {};
    table[5] = MakeRgbQuad(9, 9, 9);
    EXPECT_EQ(q.FillPaletteTable(table), 5);
    // (0*1 + 16*2 + 32*3) / 6 = 21.3; 992 / 15 = 66.1; 2720 / 24 = 113.3; 5312 / 33 = 160.97;
    // 12608 / 58 = 217.4.
    const uint32_t expect[5] = {21u << 16, 66u << 16, 113u << 16, 161u << 16, 217u << 16};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(table[i]), expect[i]) << i;
    EXPECT_EQ(Word(table[5]), 0x090909u) << "entries past the asked ones are not written";

    // Two entries from three leaves: runs 0 and 1-2.
    auto three = Rgb24({{0x100000, 0x200000, 0x200000, 0x400000}});
    COctreeQuantizer q2(2, 8);
    ASSERT_TRUE(q2.BuildFromImage(*three));
    RgbQuad two[16] = {};
    EXPECT_EQ(q2.FillPaletteTable(two), 2);
    EXPECT_EQ(Word(two[0]), 0x100000u);
    EXPECT_EQ(Word(two[1]), 0x2B0000u);  // (32 * 2 + 64) / 3 = 42.7 -> 43
    COctreeQuantizer none(0, 8);
    ASSERT_TRUE(none.BuildFromImage(*three));
    EXPECT_EQ(none.FillPaletteTable(two), 0);
}

TEST(OctreeQuantizer, LeafCountsAreDistinctColours)
{
    // 24 bits: the number of distinct (red, green, blue) triples.
    Lcg rng(3);
    RasterImage img(97, 31, 24);
    std::set<uint32_t> distinct;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) {
            const uint32_t c = rng.Next() % 5 == 0 ? 0x808080 : (rng.Next() & 0x3F3F3F);
            img.SetPixelColorAt(x, y, Rgb(c));
            distinct.insert(c);
        }
    COctreeQuantizer all(16777216, 8);
    ASSERT_TRUE(all.BuildFromImage(img));
    EXPECT_EQ(all.LeafCount(), distinct.size());

    // Paletted: entries 1 and 3 share a colour and count once; entry 2 is never used.
    auto pal = Indexed(8, {0x000000, 0x112233, 0x445566, 0x112233, 0xFFFFFF}, {{0, 1, 3, 4}, {4, 3, 1, 0}});
    COctreeQuantizer p(16777216, 8);
    ASSERT_TRUE(p.BuildFromImage(*pal));
    EXPECT_EQ(p.LeafCount(), 3u);

    // A small leaf limit keeps the tree at 16 leaves at most.
    COctreeQuantizer small(8, 8);
    ASSERT_TRUE(small.BuildFromImage(img));
    EXPECT_LE(small.LeafCount(), 16u);
    EXPECT_GE(small.LeafCount(), 1u);
}

TEST(OctreeQuantizer, FourthBytesAndRefusedBitmaps)
{
    // Palette fourth bytes 10 and 31 in one leaf (7 colour bits): (10 + 31) / 2 + 0.5 -> 21.
    auto pal = Indexed(4, {0x0A000000u | 0x202020u, 0x1F000000u | 0x202021u}, {{0, 1}});
    EXPECT_EQ(Palette(*pal, 256, 7), (std::vector<uint32_t>{0x15202021u}));

    // 32 bits per pixel (and 16) are refused and leave no leaf.
    for (uint16_t bpp : {uint16_t(16), uint16_t(32)}) {
        std::vector<uint8_t> block(40 + 16, 0);
        block[0] = 40;
        block[4] = 2;   // width
        block[8] = 2;   // height
        block[12] = 1;  // planes
        block[14] = uint8_t(bpp);
        COctreeQuantizer q(256, 8);
        EXPECT_FALSE(q.BuildFromDib(block.data(), block.size())) << bpp;
        EXPECT_EQ(q.LeafCount(), 0u) << bpp;
    }

    // A block shorter than the rows it claims is refused before anything is read.
    auto img = Rgb24({{0x010203, 0x040506}});
    std::vector<uint8_t> cut(img->DibBlock(), img->DibBlock() + img->DibSize() - 1);
    COctreeQuantizer q(256, 8);
    EXPECT_FALSE(q.BuildFromDib(cut.data(), cut.size()));
    EXPECT_EQ(q.LeafCount(), 0u);
    RasterImage empty;
    COctreeQuantizer e(256, 8);
    EXPECT_FALSE(e.BuildFromImage(empty));
}
