// Exact results of the whole detection and rotation on a few synthetic pages: the angle found and
// a checksum of every output pixel. Speed work on the edge map, the search, the shrinking and the
// rotations must leave these numbers as they are; a change here is a changed result, not noise.
#include "deskew/deskew_steps.h"
#include "deskew/resample.h"
#include "deskew/rotate.h"
#include "deskew/skew_search.h"
#include "page_drawing.h"
#include "vector_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>

namespace {

using dorvane::Picture;

// Selects the kind of page to draw: bilevel, grey or colour.
enum class Kind { Bilevel, Grey, Colour };

// The same seed always draws and tilts the same page. Drawing is scaled by the width over 2480,
// the width of the A4 cases.
Picture Page(Kind kind, int w, int h, double tilt, uint64_t seed)
{
    // Only grey and colour pages get a picture drawn on them.
    const Picture level = pagetest::DrawLevelPage(w, h, {.table = true, .picture = kind != Kind::Bilevel, .noise = true, .scale = w / 2480.0}, seed);
    if (kind == Kind::Bilevel) return pagetest::TiltBilevel(level, tilt);
    if (kind == Kind::Grey) return pagetest::TiltGrey(level, tilt, seed);
    const uint8_t ink[3] = {30, 30, 120}, paper[3] = {245, 238, 220};
    return pagetest::TiltColour(level, tilt, ink, paper, 6, seed);
}

TEST(PinnedResults, AngleAndPixelsOfWholeDeskew)
{
    struct Case {
        const char* what;
        Kind kind;
        int w, h;
        double tilt;
        int32_t maxSkew;
        bool edges, crop;
        double angle;       // what the search finds
        uint64_t pixels;    // checksum of the turned page
    } cases[] = {
        {"bilevel, edges, crop", Kind::Bilevel, 850, 1100, 3.7, 12, true, true, 3.7000000000000028, 0x3687313fb05ca1efull},
        {"bilevel, no edges, crop", Kind::Bilevel, 850, 1100, -6.2, 12, false, true, -6.0999999999999943, 0x81b2aaa96e9391b1ull},
        {"bilevel, edges, plain", Kind::Bilevel, 620, 877, 9.4, 12, true, false, 9.5999999999999943, 0xf9e4ed84e6da637eull},
        {"grey, crop", Kind::Grey, 850, 1100, -2.45, 12, true, true, -2.5, 0x4b3c0fb005e26236ull},
        {"grey, plain", Kind::Grey, 620, 877, 0.8, 12, true, false, 1.0999999999999943, 0x660e1ada7b1c9e8bull},
        {"colour, crop", Kind::Colour, 827, 1169, 7.15, 12, true, true, 7.2000000000000028, 0x44dafeb2a5f0bb4eull},
        {"colour, plain", Kind::Colour, 620, 877, -9.9, 12, false, false, -9.9000000000000057, 0x487ec49ebaa1df58ull},
    };
    // Each case's seed follows from its position, so inserting or reordering cases changes the
    // pages and every pinned number after the change.
    uint64_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture page = Page(c.kind, c.w, c.h, c.tilt, seed++);
        // The search works on a copy shrunk to a quarter of the width, over a range twice the
        // largest tilt, in steps of 0.1.
        const double angle = dorvane::DetectSkewAngle(page, page.width / 4, 2 * c.maxSkew, 0.1, c.edges);
        // The page is detected and turned in place; the checksum covers the result.
        dorvane::DeskewPicture(page, c.maxSkew, c.edges, c.crop);
        const uint64_t sum = pagetest::PixelSum(page);
        // Doubles are compared exactly, so a change in the last bit of the angle fails.
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(sum, c.pixels);
    }
}

}  // namespace

// Bilevel pages stage by stage, at sizes that are not multiples of 8, 32 or 64 (down to a single
// pixel), and at angles near 0, near the largest tilt searched and beyond it. Pages of drawn text,
// of random specks, and uniform ones (all black, all white) whose runs take the shortcuts of the
// rotations. Besides the checksums: the padding after each row's last pixel stays 0.
namespace bilevel_pins {

enum class Content { Text, Specks, Black, White };

Picture BilevelPage(Content content, int w, int h, double tilt, uint64_t seed)
{
    // A new bilevel picture starts all black; the Black case returns it as it is.
    Picture p = dorvane::MakeBilevel(w, h);
    switch (content) {
    case Content::Text:
        // Only text pages use the tilt; speck and uniform pages ignore it.
        return pagetest::TiltBilevel(
            pagetest::DrawLevelPage(w, h, {.table = true, .noise = true, .scale = std::max(w, 40) / 2480.0}, seed), tilt);
    case Content::Specks: {
        pagetest::Lcg rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.SetBit(x, y, rng.Next() % 100 >= 20);
        // A few black blocks and a white stripe: runs of both colours longer than a word.
        pagetest::FillRect(p, w / 5, h / 3, w / 5 + w / 3, h / 3 + h / 4);
        // The stripe is at least one row high, even on pages under 10 rows.
        for (int y = h / 8; y < h / 8 + std::max(1, h / 10); ++y)
            for (int x = 0; x < w; ++x) p.SetBit(x, y, true);
        return p;
    }
    case Content::Black:
        return p;
    case Content::White:
        dorvane::FillPicture(p, 255, 255, 255);
        return p;
    }
    // Reached only for a value outside the four enumerators.
    return p;
}

// True when every bit after the last pixel of every row is 0.
bool PaddingClear(const Picture& p)
{
    // Only bilevel pictures carry bits past their last pixel.
    if (!p.IsBilevel()) return true;
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.Row(y);
        const int32_t used = (p.width + 7) / 8;
        // Masks the unused low bits of the last used byte. For a width of 21, 3 bytes are used and
        // the mask 0xFF >> 5 = 0x07 covers the last three bits.
        if ((p.width & 7) && (row[used - 1] & uint8_t(0xFFu >> (p.width & 7)))) return false;
        // Whole bytes between the used ones and the stride must also be zero.
        for (uint32_t i = uint32_t(used); i < p.stride; ++i)
            if (row[i]) return false;
    }
    return true;
}

uint64_t GreySum(const dorvane::GreyRaster& g)
{
    // Each byte is mixed in by an xor followed by a multiply, so the order of the bytes matters.
    uint64_t h = 1469598103934665603ull;
    // Width and height go in first, as four bytes each, lowest first. This keeps rasters whose
    // cells are equal but whose shapes differ from hashing alike.
    for (int32_t v : {g.width, g.height})
        for (int i = 0; i < 4; ++i) h = (h ^ uint8_t(uint32_t(v) >> (8 * i))) * 1099511628211ull;
    for (uint8_t v : g.cells) h = (h ^ v) * 1099511628211ull;
    return h;
}

}  // namespace bilevel_pins

TEST(PinnedResults, BilevelDetectionStageByStage)
{
    using namespace bilevel_pins;
    struct Case {
        const char* what;
        Content content;
        int w, h;
        double tilt;
        uint64_t grey;      // the quarter-width grey copy (0: no shrinking)
        uint64_t edges;     // what the search sees with edges
        uint64_t points;    // what it sees without
        double angleEdges, anglePoints;
    } cases[] = {
        {"one pixel", Content::Black, 1, 1, 0, 0, 0x51b0a78cb8e0b936ull, 0x51b0278cb8dfdfb6ull, 0, -12},
        {"3 x 2", Content::Specks, 3, 2, 0, 0, 0x7e68b1e7d357018bull, 0x7e68d1e7d35737ebull, 0, -12},
        {"7 x 9, one column wide shrunk", Content::Specks, 7, 9, 0, 0x5c47b811378a3044ull, 0x51b0a78cb8e0b936ull, 0x51b0a78cb8e0b936ull, 0, 0},
        {"33 x 47", Content::Specks, 33, 47, 0, 0x177f2bdd726daff5ull, 0x763c1cbb26a2500dull, 0xefd4c63ae188e775ull, -12, 7.2000000000000028},
        {"65 x 31", Content::Specks, 65, 31, 0, 0xadb76fc6aa36c076ull, 0xaae0eb23c3d38bbcull, 0x65f0080f022c9d10ull, -7.0999999999999943, -7.0999999999999943},
        {"white 130 x 97", Content::White, 130, 97, 0, 0x516bc62ed3d956a4ull, 0xf0bf0b44821fd909ull, 0xf0bf0b44821fd909ull, 0, 0},
        {"black 130 x 97", Content::Black, 130, 97, 0, 0x9e50f5465c7af784ull, 0xf0bf0b44821fd909ull, 0x198989f5d6b15105ull, 0, -12},
        {"text 251 x 333 at 0.05", Content::Text, 251, 333, 0.05, 0x576de2a5ff367838ull, 0x57caea309fb5d6adull, 0x774a31aa30af0196ull, -1.0999999999999943, -1.0999999999999943},
        {"text 641 x 903 at -0.12", Content::Text, 641, 903, -0.12, 0x4c43b9b9d554a155ull, 0x9d4d66c8547ec2feull, 0x9c0f938b0e353807ull, -0.40000000000000568, -0.40000000000000568},
        {"text 1001 x 1403 at 11.93", Content::Text, 1001, 1403, 11.93, 0x16332c3cd5b082b5ull, 0xd5e0b01f85decf4dull, 0x29092c77327b3604ull, 11.599999999999994, 11.700000000000003},
        {"text 1001 x 1403 at -11.97", Content::Text, 1001, 1403, -11.97, 0x4e2dcbe113a13b40ull, 0x3a7f1243e26394a9ull, 0xf32e66e30debe067ull, -12, -11.900000000000006},
        {"text 1275 x 1650 at 4.44", Content::Text, 1275, 1650, 4.44, 0xb7aeda385c2c605ull, 0x7916844fd64abb64ull, 0x57f6e6c3d1d7cfcfull, 4.4000000000000057, 4.2000000000000028},
        {"text A4 at -9.87", Content::Text, 2480, 3508, -9.87, 0x6c15516064b48b1ull, 0x5155f42bcf30d9f4ull, 0x27d20f3f87b9b94eull, -9.7999999999999972, -9.9000000000000057},
    };
    // Detection has vector loops where the processor allows; the plain ones must pin the same.
    pagetest::WithVectorsOnAndOff([&](bool) {
        uint64_t seed = 101;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Picture page = BilevelPage(c.content, c.w, c.h, c.tilt, seed++);
            // Pages under 4 pixels wide give a width of 0, so no grey copy is made and the pinned
            // grey value is 0.
            const int32_t ww = page.width / 4;
            uint64_t grey = 0;
            // The height keeps the page's proportions and is computed in 64 bits. For 33 x 47, the
            // width is 8 and the height 47*8/33 = 11.
            if (ww >= 1) grey = GreySum(dorvane::ResampleToGrey(page, ww, int32_t(int64_t(page.height) * ww / page.width)));
            const Picture edges = dorvane::PreparedSkewBitmap(page, ww, true);
            const Picture points = dorvane::PreparedSkewBitmap(page, ww, false);
            EXPECT_TRUE(PaddingClear(edges));
            EXPECT_TRUE(PaddingClear(points));
            // A range of 24 in steps of 0.1 matches the whole-deskew call with a largest tilt of
            // 12, hence the many results of exactly -12.
            const double angleEdges = dorvane::HoughSkewSearch(edges, 24, 0.1);
            const double anglePoints = dorvane::HoughSkewSearch(points, 24, 0.1);
            // The hex output gives the value to pin if a change to the result is intended.
            EXPECT_EQ(grey, c.grey) << std::hex << grey;
            EXPECT_EQ(pagetest::PixelSum(edges), c.edges) << std::hex << pagetest::PixelSum(edges);
            EXPECT_EQ(pagetest::PixelSum(points), c.points) << std::hex << pagetest::PixelSum(points);
            EXPECT_EQ(angleEdges, c.angleEdges) << std::setprecision(17) << angleEdges;
            EXPECT_EQ(anglePoints, c.anglePoints) << std::setprecision(17) << anglePoints;
        }
    });
}

TEST(PinnedResults, BilevelRotationsStageByStage)
{
    using namespace bilevel_pins;
    struct Case {
        const char* what;
        Content content;
        int w, h;
        double angle;
        uint64_t crop;      // RotateAndCrop
        uint64_t plain;     // RotatePlain
        uint64_t smooth;    // RotateAntialiased on the whole canvas
    } cases[] = {
        {"one pixel at 5", Content::Black, 1, 1, 5.0, 0x51b0278cb8dfdfb6ull, 0x51b0278cb8dfdfb6ull, 0x51b0278cb8dfdfb6ull},
        {"3 x 2 at -7.5", Content::Specks, 3, 2, -7.5, 0xb447a8ac3dde06d3ull, 0x7e68b1e7d357018bull, 0x7e68b1e7d357018bull},
        {"7 x 5 at 11.8", Content::Specks, 7, 5, 11.8, 0xbb620bcd5e7fca99ull, 0x7406cd8c8d596f0cull, 0x1d1b571a9c2686e2ull},
        {"33 x 47 at 0.1", Content::Specks, 33, 47, 0.1, 0x5c4e32ba1158dc4aull, 0xbdc50b502188b57dull, 0xbdc50b502188b57dull},
        {"65 x 31 at -0.1", Content::Specks, 65, 31, -0.1, 0x36c06ee4891eba0aull, 0xc2be68192e663490ull, 0xc2be68192e663490ull},
        {"127 x 129 at 12", Content::Specks, 127, 129, 12.0, 0xdd9ebde4e487a0a8ull, 0x4cdb3855dd2c519full, 0xe6196430265b1609ull},
        {"127 x 129 at -12", Content::Specks, 127, 129, -12.0, 0x4c642c2b2ce12636ull, 0x60a83af79eadc225ull, 0x1abcb18d588c7d29ull},
        {"200 x 150 at 30", Content::Specks, 200, 150, 30.0, 0xe90144e8e6d775e9ull, 0x47ffc38a8915e0baull, 0x85412aad7d746d10ull},
        {"150 x 200 at -47", Content::Specks, 150, 200, -47.0, 0xff915bda564edd08ull, 0x70218c1e164f7729ull, 0xff915bda564edd08ull},
        {"150 x 200 at 89.8", Content::Specks, 150, 200, 89.8, 0xca61140b7b8e7015ull, 0xfc9487abd1bf2c09ull, 0x79b36b4ab1e7b00cull},
        {"white 257 x 190 at 3.3", Content::White, 257, 190, 3.3, 0xf34eb7e03d5b7cf5ull, 0xe3b036ce4772ed8bull, 0x90634ddf9ebfe79ull},
        {"black 257 x 190 at -3.3", Content::Black, 257, 190, -3.3, 0x5e942560247bbf55ull, 0x837733abf3c89e89ull, 0x258f7af10513e813ull},
        {"text 251 x 333 at 0", Content::Text, 251, 333, 0.0, 0x5bf13c0d19a92869ull, 0xaf63fbef938eea30ull, 0xaf63fbef938eea30ull},
        {"text 251 x 333 at 0.1", Content::Text, 251, 333, 0.1, 0x1a13e93381c13aa1ull, 0xd92982e7aff75b90ull, 0xbe01401fb388a176ull},
        {"text 641 x 903 at -0.2", Content::Text, 641, 903, -0.2, 0x594a8e5035fa2132ull, 0x9a612fc7c6f4c57aull, 0x764911f22561a635ull},
        {"text 641 x 903 at 2.7", Content::Text, 641, 903, 2.7, 0x37580b212fe9f6afull, 0xbb55da881ab38757ull, 0x30204931d6d72b20ull},
        {"text 1001 x 1403 at 11.8", Content::Text, 1001, 1403, 11.8, 0xc8d69a091df72de7ull, 0xf244df547e280636ull, 0x8fcd12d028bdcdf0ull},
        {"text 1001 x 1403 at -12", Content::Text, 1001, 1403, -12.0, 0x11caf786c35d271aull, 0x7101c1194d684c5aull, 0x9acb9db427270076ull},
        {"text 1275 x 1650 at -5.3", Content::Text, 1275, 1650, -5.3, 0x948df9320e31a380ull, 0xf1c64333912e8136ull, 0x6a14a417695b1b07ull},
        {"text A4 at 9.8", Content::Text, 2480, 3508, 9.8, 0xf4460196e120401full, 0x7944bedee5150da9ull, 0xa470290bab61d948ull},
    };
    // The turn decides mixed targets with vectors where the processor allows; the plain loop must
    // pin the same.
    pagetest::WithVectorsOnAndOff([&](bool) {
        // Separate seeds from the detection test, so these pages differ from those.
        uint64_t seed = 201;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Text pages are drawn tilted by minus the angle, so turning by the angle brings the
            // lines level. Other contents ignore the tilt.
            const Picture page = BilevelPage(c.content, c.w, c.h, -c.angle, seed++);
            // Each rotation changes its picture in place, so each one needs its own copy.
            Picture crop = page, plain = page, smooth = page;
            dorvane::RotateAndCrop(crop, c.angle);
            dorvane::RotatePlain(plain, c.angle);
            dorvane::RotateAntialiased(smooth, c.angle);
            // Every rotation must leave the bits past each row's last pixel at 0.
            for (const Picture* p : {&crop, &plain, &smooth}) EXPECT_TRUE(PaddingClear(*p));
            EXPECT_EQ(pagetest::PixelSum(crop), c.crop) << std::hex << pagetest::PixelSum(crop);
            EXPECT_EQ(pagetest::PixelSum(plain), c.plain) << std::hex << pagetest::PixelSum(plain);
            EXPECT_EQ(pagetest::PixelSum(smooth), c.smooth) << std::hex << pagetest::PixelSum(smooth);
        }
    });
}
