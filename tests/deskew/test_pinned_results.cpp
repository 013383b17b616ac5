// Exact results of the whole detection and rotation on a few synthetic pages: the angle found and
// a checksum of every output pixel. Speed work on the edge map, the search, the shrinking and the
// rotations must leave these numbers as they are; a change here is a changed result, not noise.
#include "deskew/deskew_steps.h"
#include "deskew/skew_search.h"
#include "page_drawing.h"

#include <gtest/gtest.h>

namespace {

using dorvane::Picture;

enum class Kind { Bilevel, Grey, Colour };

Picture Page(Kind kind, int w, int h, double tilt, uint64_t seed)
{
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
    uint64_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture page = Page(c.kind, c.w, c.h, c.tilt, seed++);
        const double angle = dorvane::DetectSkewAngle(page, page.width / 4, 2 * c.maxSkew, 0.1, c.edges);
        dorvane::DeskewPicture(page, c.maxSkew, c.edges, c.crop);
        const uint64_t sum = pagetest::PixelSum(page);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(sum, c.pixels);
    }
}

}  // namespace
