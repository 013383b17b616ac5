// Tests of imageops/decrease_bpp and imageops/palette_search: failures and the same-depth
// rule, the standard palettes, the nearest-entry rule, the error diffusion's weights,
// truncation, clamping and snapping, what the result carries over, and the abort flag.
#include "imageops/decrease_bpp.h"
#include "imageops/palette_search.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

// Target palette of the diffusion tests: entry 0 is the "quantizer" (128, 0, 0); entry k
// (1..255) is the probe colour (k, 200, 0). A probe pixel (v, 200, 0) lands exactly on entry v,
// so the output index shows the value the diffusion left in that pixel; pixels with green 0
// are far from every probe and take entry 0, passing on their red error.
std::vector<RgbQuad> ProbePalette()
{
    // With this palette a pure red pixel (100, 0, 0) lies 28² = 784 from entry 0 but at least 200²
    // = 40000 from any probe, so it takes entry 0 and passes on an error of 100 - 128 = -28.
    std::vector<RgbQuad> pal(256);
    pal[0] = MakeRgbQuad(128, 0, 0);
    for (int k = 1; k < 256; ++k) pal[size_t(k)] = MakeRgbQuad(uint8_t(k), 200, 0);
    return pal;
}

// Packs red into bits 16..23 next to green 200 (0xC8), in the 0xRRGGBB form the fixtures take,
// e.g. Probe(100) = 0x64C800; red must stay within 0..255 or it spills past bit 23.
uint32_t Probe(uint32_t red) { return (red << 16) | 0x00C800u; }

}  // namespace

TEST(DecreaseBpp, FailuresAndSameDepth)
{
    RasterImage empty;
    // An image with no pixels fails without setting any error text.
    EXPECT_FALSE(DecreaseBpp(empty, 8, false));
    EXPECT_STREQ(empty.LastErrorText(), "");

    // A 1-bit source asked for 8 bits is refused, and its depth and indices are checked to be left
    // as they were.
    auto mono = Indexed(1, {0x000000, 0xFFFFFF}, {{0, 1, 1}});
    EXPECT_FALSE(DecreaseBpp(*mono, 8, false));
    EXPECT_STREQ(mono->LastErrorText(), "DecreaseBpp: target BPP greater than source BPP");
    EXPECT_EQ(mono->BitsPerPixel(), 1);
    EXPECT_EQ(GridIndex(*mono), (Rows{{0, 1, 1}}));

    // The target table is the same grey ramp the images get below, entry i = (i, i, i), so only
    // the important-colour rule decides whether pixels move.
    RgbQuad table[256] = {};
    for (int i = 0; i < 256; ++i) table[i] = MakeRgbQuad(uint8_t(i), uint8_t(i), uint8_t(i));
    struct Case {
        const char* what;
        uint32_t ownImportant, askImportant;
        bool changes;
    } cases[] = {
        {"important 0: nothing to reduce", 0, 0, false},
        {"own count 0, 16 asked: remapped onto 16 entries", 0, 16, true},
        {"own count 10 below 16 asked: unchanged", 10, 16, false},
        {"own count 16, 16 asked: converted again", 16, 16, true},
    };
    // Each case starts from a fresh 8-bit image with indices 0, 15, 16 and 200, so no case sees an
    // earlier conversion.
    for (const Case& c : cases) {
        auto img = Indexed(8, {}, {{0, 15, 16, 200}});
        for (int i = 0; i < 256; ++i) img->SetPaletteEntry(uint32_t(i), uint8_t(i), uint8_t(i), uint8_t(i));
        img->SetImportantColors(c.ownImportant);
        ASSERT_TRUE(DecreaseBpp(*img, 8, false, table, c.askImportant)) << c.what;
        EXPECT_EQ(img->Header().biClrImportant, c.changes ? c.askImportant : c.ownImportant) << c.what;
        // When remapped onto the first 16 entries, indices 16 and 200 both take entry 15, the
        // nearest grey (15, 15, 15), while 0 and 15 keep theirs.
        EXPECT_EQ(GridIndex(*img), c.changes ? (Rows{{0, 15, 15, 15}}) : (Rows{{0, 15, 16, 200}})) << c.what;
        if (c.changes) {
            // Entries past the asked count come out zeroed, while entry 15 keeps its grey.
            for (int i = 16; i < 256; ++i) EXPECT_EQ(Word(img->PaletteEntry(uint32_t(i))), 0u) << c.what << " entry " << i;
            EXPECT_EQ(Word(img->PaletteEntry(15)), 0x0F0F0Fu) << c.what;
        }
    }
}

TEST(DecreaseBpp, StandardPalettes)
{
    RgbQuad p[256];
    // The 8-bit table is checked at sample entries across its blocks, not entry by entry.
    ASSERT_EQ(StandardPalette(8, p), 256u);
    struct Entry {
        int index;
        uint32_t rgb;
    } entries[] = {
        {0, 0x000000},   {7, 0xC0C0C0},   {8, 0xC0DCC0},   {9, 0xA6CAF0},   {10, 0xFFF0D4},
        {15, 0xFFAA25},  {16, 0xFFAA00},  {21, 0x503200},  {22, 0xFFE3D4},  {40, 0xFE0000},
        {41, 0xDC0000},  {45, 0x500000},  {106, 0xD4D4FF}, {112, 0x0000FE}, {220, 0xFEFE00},
        {225, 0x505000}, {226, 0xF2F2F2}, {245, 0x0E0E0E}, {246, 0xFFFBF0}, {247, 0xA0A0A4},
        {248, 0x808080}, {249, 0xFF0000}, {252, 0x0000FF}, {255, 0xFFFFFF},
    };
    for (const Entry& e : entries) EXPECT_EQ(Word(p[e.index]), e.rgb) << "8-bit entry " << e.index;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(p[i].rgbReserved, 0) << i;

    ASSERT_EQ(StandardPalette(4, p), 16u);
    const uint32_t four[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                               0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Word(p[i]), four[i]) << "4-bit entry " << i;
    ASSERT_EQ(StandardPalette(1, p), 2u);
    EXPECT_EQ(Word(p[0]), 0x000000u);
    EXPECT_EQ(Word(p[1]), 0xFFFFFFu);
    // A 24-bit depth has no standard palette, and the call returns a count of 0.
    EXPECT_EQ(StandardPalette(24, p), 0u);

    // SetDefaultPalette: a 4-bit image takes the table, a 24-bit image keeps every pixel.
    auto four4 = Indexed(4, {0x123456}, {{0, 0}});
    // Entry 0 was 0x123456 and is replaced by the standard 4-bit black.
    SetDefaultPalette(*four4);
    EXPECT_EQ(Word(four4->PaletteEntry(0)), 0x000000u);
    EXPECT_EQ(Word(four4->PaletteEntry(7)), 0xC0C0C0u);
    auto rgb = Rgb24({{0x123456, 0xABCDEF}});
    SetDefaultPalette(*rgb);
    EXPECT_EQ(Grid24(*rgb), (Rows{{0x123456, 0xABCDEF}}));
    RasterImage empty;
    // On an image with no pixels the call leaves it without pixels.
    SetDefaultPalette(empty);
    EXPECT_FALSE(empty.HasImage());
}

// The fast search gives the kit's answer for palettes with duplicates, ties and short counts.
TEST(PaletteSearchTest, SameIndexAsTheKit)
{
    Lcg rng(7);
    for (int round = 0; round < 40; ++round) {
        RasterImage img(1, 1, 8);
        // Between 1 and 256 entries count as used in the rounds that limit the search.
        const uint32_t used = 1 + rng.Next() % 256;
        for (uint32_t i = 0; i < 256; ++i) {
            // Coarse values (multiples of 16 or 17 in some rounds) make ties and duplicates common.
            const uint32_t step = round % 3 == 0 ? 64 : (round % 3 == 1 ? 17 : 1);
            img.SetPaletteEntry(i, uint8_t(rng.Next() % 256 / step * step), uint8_t(rng.Next() % 256 / step * step),
                                uint8_t(rng.Next() % 256 / step * step));
        }
        // Odd rounds restrict the search to the first used entries through the important count;
        // even rounds set 0, which lets every entry count.
        img.SetImportantColors(round % 2 ? used : 0);
        // The search is built once from the image's palette and then queried 3000 times, each
        // answer compared with the uncached per-colour search.
        const PaletteSearch search(img);
        for (int k = 0; k < 3000; ++k) {
            const RgbQuad c = MakeRgbQuad(uint8_t(rng.Next()), uint8_t(rng.Next()), uint8_t(rng.Next()));
            ASSERT_EQ(search.Nearest(c), img.NearestPaletteIndexUncached(c)) << "round " << round << " colour " << Word(c);
        }
    }
}

TEST(DecreaseBpp, NearestEntryAndTies)
{
    // Red 5 lies 25 from both black and red 10, so the first two cases show the lower index
    // winning in either order; for 0x101010, black is 3 * 256 = 768 away but (26, 16, 16) only
    // 100, so index 1 wins although its red is further off.
    struct Case {
        const char* what;
        uint32_t pixel;
        std::vector<uint32_t> palette;
        uint32_t expect;
    } cases[] = {
        {"equal distance: lower index", 0x050000, {0x0A0000, 0x000000}, 0},
        {"equal distance, other order: lower index", 0x050000, {0x000000, 0x0A0000}, 0},
        {"duplicates: first of them", 0x404040, {0xFFFFFF, 0x404040, 0x404040}, 1},
        {"channels add up: nearest by the sum of squares", 0x101010, {0x000000, 0x1A1010}, 1},
    };
    for (const Case& c : cases) {
        auto img = Rgb24({{c.pixel}});
        std::vector<RgbQuad> pal;
        for (uint32_t v : c.palette) pal.push_back(Rgb(v));
        // The palette's own size is passed as the count, and there is no diffusion.
        ASSERT_TRUE(DecreaseBpp(*img, 8, false, pal.data(), uint32_t(pal.size()))) << c.what;
        EXPECT_EQ(GridIndex(*img), (Rows{{c.expect}})) << c.what;
    }

    // White and black to 1 bit on the standard palette: indices 1 and 0.
    auto bw = Rgb24({{0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}});
    // With no palette given, the 1-bit standard pair black and white is used.
    ASSERT_TRUE(DecreaseBpp(*bw, 1, false));
    EXPECT_EQ(bw->BitsPerPixel(), 1);
    EXPECT_EQ(GridIndex(*bw), (Rows{{1, 0}, {0, 1}}));
    EXPECT_EQ(Word(bw->PaletteEntry(0)), 0x000000u);
    EXPECT_EQ(Word(bw->PaletteEntry(1)), 0xFFFFFFu);
}

// Rows of the table are drawn top row first: the bottom row (processed first) is the last one.
TEST(DecreaseBpp, ErrorDiffusion)
{
    // First case traced: -28 * 7 / 16 = -12.25 gives -12, so 100 becomes 88; * 4 / 16 gives -7, so
    // 93; * 1 / 16 = -1.75 gives -1, so 99, where a floor would give 98.
    struct Case {
        const char* what;
        Rows pixels;
        Rows expect;
    } cases[] = {
        {"-28 from the bottom-left: right 7/16 -> 88, above 4/16 -> 93, above-right 1/16 -> 99 "
         "(toward zero, not floor)",
         {{Probe(100), Probe(100), Probe(100)}, {0x640000, Probe(100), Probe(100)}},
         {{93, 99, 100}, {0, 88, 100}}},
        {"-28 from the middle: above-left gets 2/16 -> 97",
         {{Probe(100), Probe(100), Probe(100)}, {Probe(100), 0x640000, Probe(100)}},
         {{97, 93, 99}, {100, 0, 88}}},
        {"+22: 7/16 -> 9, 2/16 -> 2, 4/16 -> 5, 1/16 -> 1",
         {{Probe(100), Probe(100), Probe(100)}, {Probe(100), 0x960000, Probe(100)}},
         {{102, 105, 101}, {100, 0, 109}}},
        {"each share is limited at once: 240 + 31 -> 255, then - 9 -> 246",
         {{Probe(240), Probe(100)}, {0xFF0000, 0x000000}},
         {{246, 89}, {0, 0}}},
        {"top row and right column pass nothing outside",
         {{0x640000, 0x640000}},
         {{0, 0}}},
    };
    // The same probe palette serves every case; the count 0 passed with it lets all 256 entries be
    // searched.
    const std::vector<RgbQuad> pal = ProbePalette();
    for (const Case& c : cases) {
        auto img = Rgb24(c.pixels);
        ASSERT_TRUE(DecreaseBpp(*img, 8, true, pal.data(), 0)) << c.what;
        EXPECT_EQ(GridIndex(*img), c.expect) << c.what;
    }

    // The grey 100 of the 4-bit example: (0, 0) takes (128, 128, 128), index 8.
    auto grey = Rgb24({{0x646464, 0x646464}, {0x646464, 0x646464}});
    ASSERT_TRUE(DecreaseBpp(*grey, 4, true));
    EXPECT_EQ(grey->PixelIndexAt(0, 0), 8);
}

// A paletted source is its own error buffer: every corrected neighbour snaps to the nearest
// entry of the source's palette (its important colours), even for a zero error.
TEST(DecreaseBpp, DiffusionSnapsToTheSourcePalette)
{
    // 4-bit target: entry 0 the quantizer, entries 1..5 the probes 50, 60, 88, 90, 100.
    RgbQuad pal[16] = {};
    // Trace of the first case: source entry 0, red 100, takes target entry 0 (red 128) with error
    // -28; its right neighbour gets -12, giving 88, which snaps to the source's Probe(90) and so
    // lands on target entry 4.
    const uint32_t targetColours[6] = {0x800000, Probe(50), Probe(60), Probe(88), Probe(90), Probe(100)};
    for (int i = 0; i < 6; ++i) pal[i] = Rgb(targetColours[i]);
    struct Case {
        const char* what;
        std::vector<uint32_t> sourcePalette;
        uint32_t important;
        Rows indices;
        Rows expect;
    } cases[] = {
        {"100 - 12 = 88 snaps to the source's (90, 200, 0)",
         {0x640000, Probe(100), Probe(90)}, 0, {{0, 1}}, {{0, 4}}},
        {"zero error still snaps into the first two (important) entries: 100 -> 60",
         {Probe(50), Probe(60), 0, 0, 0, Probe(100)}, 2, {{0, 5}}, {{1, 2}}},
        {"the same with every entry important keeps 100",
         {Probe(50), Probe(60), 0, 0, 0, Probe(100)}, 0, {{0, 5}}, {{1, 5}}},
    };
    for (const Case& c : cases) {
        // An 8-bit paletted source with the case's palette; the target is 4 bits with the 16-entry
        // table above and a count of 0.
        auto img = Indexed(8, c.sourcePalette, c.indices);
        img->SetImportantColors(c.important);
        ASSERT_TRUE(DecreaseBpp(*img, 4, true, pal, 0)) << c.what;
        EXPECT_EQ(GridIndex(*img), c.expect) << c.what;
    }
}

// Without diffusion the rows run on several threads; the result is the kit's per-pixel one.
TEST(DecreaseBpp, LargePictureMatchesPerPixelSearch)
{
    // Red is random, green is x (wrapping at 256) and blue is y, so most of the 60000 pixels
    // differ.
    const int32_t w = 300, h = 200;
    RasterImage img(w, h, 24);
    Lcg rng(99);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(rng.Next()), uint8_t(x), uint8_t(y)));
    // The reference is built pixel by pixel with the uncached nearest search over the standard
    // 8-bit palette, which a call without a palette is expected to use.
    RasterImage ref(w, h, 8);
    SetDefaultPalette(ref);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ref.SetPixelIndexAt(x, y, ref.NearestPaletteIndexUncached(img.PixelColorAt(x, y)));
    ASSERT_TRUE(DecreaseBpp(img, 8, false));
    ASSERT_EQ(img.BitsPerPixel(), 8);
    // The whole buffers are compared byte for byte over ImageSize bytes.
    EXPECT_EQ(std::memcmp(img.Bits(), ref.Bits(), img.ImageSize()), 0);
}

TEST(DecreaseBpp, CarriesPlanesAndRecordDropsFrames)
{
    auto img = Rgb24({{0xFFFFFF, 0x000000, 0x808080}, {0x000000, 0xFFFFFF, 0x101010}});
    ASSERT_TRUE(img->SelectionAllocate());
    img->SelectionSetPixel(1, 0, 255);
    img->SetSelectionBounds({1, 1, 2, 0});
    ASSERT_TRUE(img->AlphaAllocate());
    img->SetAlphaAt(2, 1, 77);
    img->SetTransparentIndex(5);
    img->SetResolutionX(300);
    img->SetFormatId(kFormatPng);
    img->FramesCreate();
    img->FrameAdd(std::make_unique<RasterImage>(2, 2, 8));
    img->FrameAdd(std::make_unique<RasterImage>(2, 2, 8));
    img->SetFrameCount(2);

    // Expected indices in the 4-bit standard palette: white 15, black 0, 0x808080 index 8, and
    // 0x101010 black.
    ASSERT_TRUE(DecreaseBpp(*img, 4, true));
    EXPECT_EQ(img->BitsPerPixel(), 4);
    ASSERT_TRUE(img->HasSelection());
    EXPECT_EQ(GridSelection(*img), (Rows{{0, 0, 0}, {0, 255, 0}}));
    EXPECT_EQ(img->SelectionBounds(), (SelectionBox{1, 1, 2, 0}));
    ASSERT_TRUE(img->HasAlpha());
    EXPECT_EQ(img->AlphaAt(2, 1), 77);
    // An alpha value never set keeps 255 through the conversion.
    EXPECT_EQ(img->AlphaAt(0, 0), 255);
    EXPECT_EQ(img->TransparentIndex(), 5);
    EXPECT_EQ(img->ResolutionX(), 300);
    EXPECT_EQ(img->FormatId(), uint32_t(kFormatPng));
    // The frame array is dropped, not converted with the image.
    EXPECT_EQ(img->FrameArraySize(), 0u);
    EXPECT_FALSE(img->HasFrameArray());
    // Every pixel is converted whatever the selection.
    EXPECT_EQ(GridIndex(*img), (Rows{{15, 0, 8}, {0, 15, 0}}));
}

TEST(DecreaseBpp, AbortLeavesRowsUnconvertedAndSucceeds)
{
    auto img = Rgb24({{0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}});
    img->SetAbortFlag(1);
    for (bool diffuse : {false, true}) {
        auto copy = std::make_unique<RasterImage>(*img);
        // The flag is set on each copy as well, so the test does not rest on whether copying
        // carries it.
        copy->SetAbortFlag(1);
        ASSERT_TRUE(DecreaseBpp(*copy, 1, diffuse)) << diffuse;
        EXPECT_EQ(copy->BitsPerPixel(), 1);
        // White would take index 1 of the 1-bit standard palette, so all-zero indices show that no
        // row was converted.
        EXPECT_EQ(GridIndex(*copy), (Rows{{0, 0}, {0, 0}})) << diffuse;
        EXPECT_EQ(copy->AbortFlag(), 1) << "the live abort flag survives the take-over";
    }
}

// The wavefront on several threads gives the serial scan's result, for every thread count.
TEST(DecreaseBpp, DiffusionThreadsGiveTheSerialResult)
{
    struct Case {
        const char* what;
        int32_t w, h;
        uint32_t target;
    } cases[] = {
        {"large picture to 8 bits", 700, 500, 8},
        {"to 4 bits", 333, 97, 4},
        {"to 1 bit, narrower than a chunk", 50, 40, 1},
        {"two rows", 300, 2, 8},
    };
    for (const Case& c : cases) {
        RasterImage src(c.w, c.h, 24);
        Lcg rng(uint32_t(c.w + c.h));
        for (int32_t y = 0; y < c.h; ++y) {
            uint8_t* row = src.Row(y);
            // Each row holds w * 3 bytes of i / 7 + y * 3 plus 0..39, wrapping in uint8, so the
            // picture has gradients with noise and the diffusion has errors to pass on.
            for (int32_t i = 0; i < c.w * 3; ++i) row[i] = uint8_t((i / 7 + y * 3) + rng.Next() % 40);
        }
        // One thread gives the serial reference that each thread count below must match byte for
        // byte.
        SetDecreaseBppThreads(1);
        RasterImage serial(src);
        ASSERT_TRUE(DecreaseBpp(serial, c.target, true)) << c.what;
        for (int threads : {2, 3, 8}) {
            SetDecreaseBppThreads(threads);
            RasterImage parallel(src);
            ASSERT_TRUE(DecreaseBpp(parallel, c.target, true)) << c.what;
            ASSERT_EQ(parallel.ImageSize(), serial.ImageSize());
            EXPECT_EQ(std::memcmp(parallel.Bits(), serial.Bits(), serial.ImageSize()), 0) << c.what << ", " << threads << " threads";
        }
        // An abort before the start: rows stay as allocated, the call succeeds.
        RasterImage stopped(src);
        stopped.SetAbortFlag(1);
        ASSERT_TRUE(DecreaseBpp(stopped, c.target, true)) << c.what;
        // The first byte staying 0 shows the abort took effect before any row was written.
        EXPECT_EQ(stopped.Bits()[0], 0) << c.what;
    }
    // Resets the thread setting to 0, so later tests do not run with the last count of 8.
    SetDecreaseBppThreads(0);
}
