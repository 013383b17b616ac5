// Grey pages held in 8 bits: they load as such, and are detected, turned and written as the 24-bit
// picture they stand for would be, byte for byte; and the turn that gives its source back as it
// goes gives the same bytes as the one that does not.
#include "deskew/kit_bridge.h"
#include "deskew/picture_io.h"
#include "deskew/rotate.h"
#include "deskew/skew_search.h"

#include "page_drawing.h"
#include "vector_units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/raster_image.h"

namespace {

using dorvane::Picture;

// Paper, text-like dark bars and noise; rows padded (width not a multiple of 4).
Picture GreyPage(int w, int h, uint64_t seed)
{
    pagetest::Lcg rng(seed);
    Picture p = dorvane::MakeGrey8(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ink = (y / 5) % 3 == 1 && (x / 7) % 4 != 3;
            p.Row(y)[x] = uint8_t((ink ? 30 : 220) + int(rng.Next() % 25));
        }
    p.wasGrey = true;
    p.xDpi = p.yDpi = 300;
    return p;
}

// The same page in 24 bits, as the loaders made it before grey pages were held in 8 bits.
Picture ColourCopy(const Picture& grey) { return dorvane::ToRgb24(grey); }

TEST(GreyPages, LoadInEightBitsWithTheirPixels)
{
    const Picture grey = GreyPage(37, 23, 5);
    // An 8-bit grey file and a 24-bit file whose pixels are all grey both load as Grey8.
    for (const dorvane::RasterDepth depth : {dorvane::RasterDepth::Grey8, dorvane::RasterDepth::Rgb24}) {
        RasterImage img;
        dorvane::RasterFromPicture(grey, depth, img);
        const Picture back = dorvane::PictureFromRaster(img);
        EXPECT_TRUE(back.IsGrey8());
        EXPECT_TRUE(back.wasGrey);
        EXPECT_EQ(pagetest::PixelSum(back), pagetest::PixelSum(grey));
    }
    const std::vector<uint8_t> png = dorvane::EncodeByWriter(*dorvane::FindWriter("png"), grey);
    const Picture loaded = dorvane::DecodeByReader(*dorvane::FindReader("png"), png.data(), png.size());
    EXPECT_TRUE(loaded.IsGrey8());
    EXPECT_EQ(pagetest::PixelSum(loaded), pagetest::PixelSum(grey));
    // One coloured pixel keeps a page in 24 bits.
    Picture colour = ColourCopy(grey);
    colour.Row(22)[3 * 36] ^= 1;
    RasterImage img;
    dorvane::RasterFromPicture(colour, dorvane::RasterDepth::Rgb24, img);
    const Picture back = dorvane::PictureFromRaster(img);
    EXPECT_TRUE(back.IsRgb24());
    EXPECT_FALSE(back.wasGrey);
}

TEST(GreyPages, TurnAsTheirColourCopy)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {4, 9}, {5, 4}, {13, 40}, {64, 48}, {333, 211}, {101, 257}};
    const double angles[] = {0.3, -0.3, 7.5, -7.5, 12, -33, 58, 89.8, 135, -100};
    pagetest::WithVectorsOnAndOff([&](bool) {
        uint64_t seed = 11;
        for (auto [w, h] : sizes)
            for (double a : angles) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(a));
                const Picture grey = GreyPage(w, h, seed++);
                const Picture colour = ColourCopy(grey);
                for (int op = 0; op < 3; ++op) {
                    Picture g = grey, c = colour;
                    if (op == 0) dorvane::RotatePlain(g, a), dorvane::RotatePlain(c, a);
                    if (op == 1) dorvane::RotateAntialiased(g, a), dorvane::RotateAntialiased(c, a);
                    if (op == 2) dorvane::RotateAndCrop(g, a), dorvane::RotateAndCrop(c, a);
                    ASSERT_TRUE(g.IsGrey8()) << op;
                    EXPECT_EQ(pagetest::PixelSum(g), pagetest::PixelSum(c)) << "operation " << op;
                }
            }
        // Widening keeps the centre and fills with the background, as in 24 bits.
        Picture g = GreyPage(31, 17, 3), c = ColourCopy(g);
        dorvane::ImageResizeCentred(g, 40, 20);
        dorvane::ImageResizeCentred(c, 40, 20);
        EXPECT_EQ(pagetest::PixelSum(g), pagetest::PixelSum(c));
    });
}

TEST(GreyPages, DetectAsTheirColourCopy)
{
    const Picture level = pagetest::DrawLevelPage(620, 877, {.table = true, .picture = true, .noise = true, .scale = 0.25}, 9);
    const Picture colour = pagetest::TiltGrey(level, 3.7, 9);
    const Picture grey = dorvane::ToGrey8(colour);
    ASSERT_EQ(pagetest::PixelSum(grey), pagetest::PixelSum(colour));
    for (const int32_t workWidth : {0, 155, 300}) {
        SCOPED_TRACE(workWidth);
        EXPECT_EQ(dorvane::PreparedSkewBitmap(grey, workWidth, true).bits,
                  dorvane::PreparedSkewBitmap(colour, workWidth, true).bits);
    }
    const double angle = dorvane::DetectSkewAngle(grey, 155, 24, 0.1, true);
    EXPECT_EQ(angle, dorvane::DetectSkewAngle(colour, 155, 24, 0.1, true));
    EXPECT_NEAR(angle, 3.7, 0.25);
}

// Every writer, and the save that uses the page up as it encodes it, writes the same file for a
// grey page as for its 24-bit copy.
TEST(GreyPages, EveryWriterWritesTheSameBytes)
{
    const Picture grey = GreyPage(300, 200, 17);
    const Picture colour = ColourCopy(grey);
    for (const std::string& ext : dorvane::WriterExtensions()) {
        SCOPED_TRACE(ext);
        const dorvane::WriterEntry& w = *dorvane::FindWriter(ext);
        std::vector<uint8_t> fromColour;
        try {
            fromColour = dorvane::EncodeByWriter(w, colour);
        } catch (const dorvane::PictureError&) {
            EXPECT_THROW((void)dorvane::EncodeByWriter(w, grey), dorvane::PictureError) << "no codec in this build";
            continue;
        }
        EXPECT_TRUE(dorvane::EncodeByWriter(w, grey) == fromColour);
        Picture used = grey;
        EXPECT_TRUE(dorvane::EncodeByWriter(w, used, true) == fromColour);
    }
}

// The writers that give a large page's rows back as they use them up write the same bytes as when
// they keep the page: pages of several megabytes, so that whole spans are given back on the way.
TEST(GreyPages, UsingALargePageUpWritesTheSameBytes)
{
    Picture bilevel = dorvane::MakeBilevel(12000, 3000);
    pagetest::Lcg rng(6);
    for (int y = 0; y < bilevel.height; ++y)
        for (int x = 0; x < bilevel.width; x += 8) bilevel.Row(y)[x / 8] = uint8_t(rng.Next() % 5 ? 0xFF : rng.Next());
    bilevel.wasGrey = true;
    Picture colour = ColourCopy(GreyPage(2000, 1500, 12));
    colour.Row(7)[5] ^= 0x40;  // a colour page, not a grey one in 24 bits
    colour.wasGrey = false;
    const Picture pages[] = {GreyPage(2600, 2000, 11), colour, bilevel};
    for (const Picture& page : pages)
        for (const char* ext : {"png", "bmp", "gif", "tif", "jpg", "dcx", "pgm", "ppm", "pbm", "pdf", "ps", "eps"}) {
            SCOPED_TRACE(std::string(ext) + " of format " + std::to_string(int(page.format)));
            const dorvane::WriterEntry& w = *dorvane::FindWriter(ext);
            Picture used = page;
            EXPECT_TRUE(dorvane::EncodeByWriter(w, used, true) == dorvane::EncodeByWriter(w, page));
        }
}

// A turn gives back the source rows that no later target row reads (pages of some megabytes and
// more). Any row given back too early would read as zeros and change the result: the sums of the
// turned pages are pinned as a turn that gives nothing back made them.
TEST(GreyPages, GivingTheSourceBackKeepsEveryByte)
{
    // [page][angle][plain, antialiased, cropped]
    constexpr uint64_t kPinned[3][3][3] = {
        {
            {17668299559389280199u, 15520540845653904929u, 16015702261828033181u},
            {7682425439855442476u, 11542889504182388150u, 15583464315161313974u},
            {747300749108208917u, 6924204343139428234u, 6015757829510380900u},
        },
        {
            {5042084625079288750u, 8653840429427708120u, 17737953879608265843u},
            {7035175773140347325u, 485344050066484458u, 18257188313335069438u},
            {14305279251855160883u, 1131807824699040059u, 5095753493776233511u},
        },
        {
            {9520269313971106624u, 17821002448898590709u, 1873483954337755608u},
            {14160650402152450847u, 4884911517635479815u, 3837604359241635440u},
            {10411068724634054654u, 12762395274581225591u, 1534682048625235600u},
        },
    };
    Picture bilevel = dorvane::MakeBilevel(6000, 5800);
    pagetest::Lcg rng(4);
    for (int y = 0; y < bilevel.height; ++y)
        for (int x = 0; x < bilevel.width; x += 8) bilevel.Row(y)[x / 8] = uint8_t(rng.Next() % 7 ? 0xFF : rng.Next());
    const Picture pages[] = {bilevel, GreyPage(2400, 2100, 8), ColourCopy(GreyPage(1500, 1000, 9))};
    const double angles[] = {4.3, -4.3, 31.0};
    for (const Picture& page : pages)
        for (const double& a : angles) {
            SCOPED_TRACE(std::to_string(int(page.format)) + " at " + std::to_string(a));
            for (int op = 0; op < 3; ++op) {
                Picture p = page;
                if (op == 0) dorvane::RotatePlain(p, a);
                if (op == 1) dorvane::RotateAntialiased(p, a);
                if (op == 2) dorvane::RotateAndCrop(p, a);
                EXPECT_EQ(pagetest::PixelSum(p), kPinned[&page - pages][&a - angles][op]) << "operation " << op;
            }
        }
}

}  // namespace
