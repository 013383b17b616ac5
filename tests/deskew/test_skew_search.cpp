// Angle search and page preparation.
#include "deskew/skew_search.h"

#include "deskew/resample.h"
#include "page_drawing.h"
#include "vector_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using dorvane::HoughSkewSearch;
using dorvane::HoughVoting;
using dorvane::Picture;

Picture WhiteBilevel(int w, int h)
{
    Picture p = dorvane::MakeBilevel(w, h);
    dorvane::FillPicture(p, 255, 255, 255);
    return p;
}

Picture LinePage(double angle, int w = 800, int h = 600)
{
    Picture p = WhiteBilevel(w, h);
    const double len = w - 100;
    pagetest::DrawLine(p, 50, h / 2.0 - len / 2 * std::sin(angle * std::numbers::pi / 180), angle, len, 1);
    return p;
}

TEST(HoughSearch, LongLineAtFiveDegrees)
{
    for (int span : {12, 20, 40, 90}) {
        SCOPED_TRACE(span);
        EXPECT_NEAR(HoughSkewSearch(LinePage(5.0), span, 0.1), 5.0, 0.1 + 1e-9);
    }
    EXPECT_NEAR(HoughSkewSearch(LinePage(-3.3), 20, 0.1), -3.3, 0.1 + 1e-9);
}

TEST(HoughSearch, RefusalsAndEmptySearchesGiveZero)
{
    const Picture line = LinePage(5.0);
    struct Case {
        const char* what;
        int span;
        double step;
    } cases[] = {
        {"span 0: no voting row", 0, 0.1},
        {"negative span", -2, 0.1},
        {"span above 180", 182, 0.1},
        {"step 0.05 is cut to 0.0", 20, 0.05},
        {"step 1.5 is cut to 1.5", 20, 1.5},
    };
    for (const Case& c : cases) EXPECT_EQ(HoughSkewSearch(line, c.span, c.step), 0.0) << c.what;
    EXPECT_EQ(HoughSkewSearch(WhiteBilevel(300, 200), 20, 0.1), 0.0) << "blank page";
    EXPECT_EQ(HoughSkewSearch(dorvane::MakeRgb24(30, 20), 20, 0.1), 0.0) << "not bilevel";
}

TEST(HoughSearch, StepIsCutToTenths)
{
    const Picture line = LinePage(4.2);
    EXPECT_EQ(HoughSkewSearch(line, 20, 0.15), HoughSkewSearch(line, 20, 0.1));
    // Step 0.5: two rows per degree, results on half degrees.
    const double half = HoughSkewSearch(line, 20, 0.5);
    EXPECT_EQ(std::fmod(half * 2, 1.0), 0.0);
    EXPECT_NEAR(half, 4.2, 0.5);
}

TEST(HoughSearch, TiesGoToTheLowerRow)
{
    // One black pixel at the centre votes for the same column of every row.
    Picture p = WhiteBilevel(41, 41);
    p.SetBit(20, 20, false);
    EXPECT_DOUBLE_EQ(HoughSkewSearch(p, 20, 0.1), -10.0);
    EXPECT_DOUBLE_EQ(HoughSkewSearch(p, 6, 0.1), -3.0);
}

TEST(HoughSearch, UpperEndOfTheRangeIsNeverReported)
{
    // 2n - 1 voting rows: with span 20 the largest angle is 9.8.
    for (double a : {9.9, 10.0, 11.0}) {
        const double r = HoughSkewSearch(LinePage(a), 20, 0.1);
        EXPECT_LE(r, 9.8 + 1e-9) << a;
        EXPECT_GE(r, 9.0) << a;
    }
    EXPECT_NEAR(HoughSkewSearch(LinePage(-10.0), 20, 0.1), -10.0, 1e-9);
}

TEST(HoughSearch, CornerPixelsStayInsideTheAccumulator)
{
    // Votes of corner pixels can fall one outside the row; they must not be written anywhere
    // (the sanitizers watch this test).
    for (int w : {1, 2, 3, 7, 64, 99, 500})
        for (int h : {1, 2, 5, 64, 333}) {
            Picture p = WhiteBilevel(w, h);
            for (int y : {0, h - 1})
                for (int x : {0, w - 1}) p.SetBit(x, y, false);
            const double r = HoughSkewSearch(p, 180, 0.1);
            EXPECT_GE(r, -90.0);
            EXPECT_LE(r, 89.8);
        }
}

// The vote written out plainly from its rules: every black pixel, every voting row (c - n ..
// c + n - 2), a vote outside the row dropped. Empty when the search refuses.
std::vector<std::vector<int64_t>> PlainCounters(const Picture& p, int span, double step)
{
    const double b = std::trunc(step * 10.0) / 10.0;
    if (!(b >= 0.1 && b <= 1.0) || span < 0 || span > 180) return {};
    const int h = int(std::nearbyint(1.0 / b));
    const int n = span * h / 2, c = 90 * h;
    if (n == 0) return {};
    const int64_t W = p.width, H = p.height;
    const int64_t f = int64_t(std::trunc(std::sqrt(double(W * W + H * H)) / 2.0));
    const double s = (1.0 / h) * 0.017453292519444445;
    std::vector<int64_t> sinT(1800), cosT(1800);
    double t = 0;
    for (int l = 0; l < 1800; ++l, t += s) {
        sinT[size_t(l)] = int64_t(std::trunc(std::sin(t) * 131072.0));
        cosT[size_t(l)] = int64_t(std::trunc(std::cos(t) * 131072.0));
    }
    const auto R = [](int64_t v) { return v >= 0 ? (v >> 17) + ((v & 131071) >= 65536) : -((-v >> 17) + ((-v & 131071) >= 65536)); };
    std::vector<std::vector<int64_t>> acc(size_t(2 * n - 1), std::vector<int64_t>(size_t(2 * f + 1)));
    for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x) {
            if (p.BitAt(int32_t(x), int32_t(y))) continue;
            for (int l = c - n; l <= c + n - 2; ++l) {
                const int64_t k = R(sinT[size_t(l)] * (y - H / 2)) + f + R(cosT[size_t(l)] * (x - W / 2));
                if (k >= 0 && k <= 2 * f) ++acc[size_t(l - (c - n))][size_t(k)];
            }
        }
    return acc;
}

// The peak of the plain vote: the first counter strictly above all before it wins.
double PlainHoughSearch(const Picture& p, int span, double step)
{
    const std::vector<std::vector<int64_t>> acc = PlainCounters(p, span, step);
    const int h = int(std::nearbyint(1.0 / (std::trunc(step * 10.0) / 10.0)));
    const int firstRow = 90 * h - (span * h / 2);
    int64_t best = 0;
    int bestRow = -1;
    for (size_t i = 0; i < acc.size(); ++i)
        for (int64_t v : acc[i])
            if (v > best) best = v, bestRow = firstRow + int(i);
    return bestRow < 0 ? 0.0 : double(bestRow) / h - 90.0;
}

TEST(HoughSearch, SameAsThePlainVote)
{
    // Dense pictures with ink up to the corners (votes one outside the row), odd and even sizes,
    // wide spans and coarse steps: the search must give exactly what the plain vote gives.
    pagetest::Lcg rng(5);
    for (int w : {1, 9, 40, 131})
        for (int h : {1, 16, 77}) {
            Picture p = WhiteBilevel(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (rng.Next() % 5 == 0 || ((x == 0 || x == w - 1) && (y == 0 || y == h - 1))) p.SetBit(x, y, false);
            for (const auto& [span, step] : {std::pair{24, 0.1}, std::pair{180, 0.1}, std::pair{90, 0.3}, std::pair{179, 1.0}}) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << ", span " << span << ", step " << step);
                EXPECT_EQ(HoughSkewSearch(p, span, step), PlainHoughSearch(p, span, step));
            }
        }
}

TEST(HoughSearch, BandsAndPixelsFillTheSameCounters)
{
    // Each row votes by its pixels or by bands of columns; both must fill every counter as the
    // plain vote does: pages of 16 rows and more (counted 16 rows at a time) and fewer, widths
    // on and off whole bytes and words, ink up to the corners, sparse and dense (a black page
    // wider than the 255 columns a band may hold), spans whose rows repeat row terms often
    // (votes by pixels only) or seldom.
    struct Page {
        int w, h, oneIn;  // one pixel in oneIn black
    };
    const Page pages[] = {{1, 1, 1}, {9, 16, 2}, {40, 77, 5}, {64, 33, 9}, {131, 48, 3}, {203, 150, 40}, {600, 20, 1}};
    pagetest::WithVectorsOnAndOff([&](bool vectors) {
        pagetest::Lcg rng(9);
        for (const Page& pg : pages) {
            Picture p = WhiteBilevel(pg.w, pg.h);
            for (int y = 0; y < pg.h; ++y)
                for (int x = 0; x < pg.w; ++x)
                    if (rng.Next() % uint32_t(pg.oneIn) == 0 || ((x == 0 || x == pg.w - 1) && (y == 0 || y == pg.h - 1)))
                        p.SetBit(x, y, false);
            for (const auto& [span, step] : {std::pair{24, 0.1}, std::pair{60, 0.2}, std::pair{180, 0.1}, std::pair{179, 1.0}}) {
                const std::vector<std::vector<int64_t>> plain = PlainCounters(p, span, step);
                for (const HoughVoting voting : {HoughVoting::ByPixels, HoughVoting::ByBands, HoughVoting::Cheaper}) {
                    SCOPED_TRACE(testing::Message() << pg.w << " x " << pg.h << ", span " << span << ", step " << step
                                                    << ", voting " << int(voting) << ", vectors " << vectors);
                    const std::vector<std::vector<uint32_t>> counters = dorvane::HoughCounters(p, span, step, voting);
                    ASSERT_EQ(counters.size(), plain.size());
                    for (size_t i = 0; i < plain.size(); ++i)
                        ASSERT_EQ(counters[i], std::vector<uint32_t>(plain[i].begin(), plain[i].end())) << "row " << i;
                }
            }
        }
    });
}

TEST(Prepare, NarrowPagesAreSearchedAtFullSize)
{
    Picture p = WhiteBilevel(3, 100);
    for (int y = 10; y < 90; ++y) p.SetBit(1, y, false);
    const Picture prepared = dorvane::PreparedSkewBitmap(p, 3 / 4, false);
    EXPECT_EQ(prepared.bits, p.bits);
    EXPECT_EQ(prepared.width, 3);
    // With edges the full-size page goes through the edge map: same size, bilevel.
    const Picture edged = dorvane::PreparedSkewBitmap(p, 0, true);
    EXPECT_EQ(edged.width, 3);
    EXPECT_EQ(edged.height, 100);
}

TEST(Prepare, PointSamplingTakesTruncatedPositions)
{
    Picture p = WhiteBilevel(103, 77);
    pagetest::Lcg rng(3);
    for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 103; ++x)
            if (rng.Next() % 3 == 0) p.SetBit(x, y, false);
    const int ww = 103 / 4, wh = (77 * ww) / 103;
    const Picture s = dorvane::PreparedSkewBitmap(p, ww, false);
    ASSERT_EQ(s.width, ww);
    ASSERT_EQ(s.height, wh);
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x)
            EXPECT_EQ(s.BitAt(x, y), p.BitAt(int(std::trunc(x * (103.0 / ww))), int(std::trunc(y * (77.0 / wh)))));
}

TEST(Prepare, ShrunkGreyPageIsEdgeDetectedWithoutTheFlag)
{
    // Without the edge detector a shrunk colour copy would be refused by the search (angle 0).
    const Picture level = pagetest::DrawLevelPage(1240, 1754, {.scale = 0.5}, 11);
    const Picture grey = pagetest::TiltGrey(level, 3.0, 5);
    const double a = dorvane::DetectSkewAngle(grey, grey.width / 4, 20, 0.1, false);
    EXPECT_NEAR(a, 3.0, 0.15);
    EXPECT_EQ(a, dorvane::DetectSkewAngle(grey, grey.width / 4, 20, 0.1, true));
}

TEST(Prepare, ZeroWorkHeight)
{
    // (H x (W div 4)) div W is 0 for a page 3 rows high: with edges the detector has nothing to
    // work on and raises; a bilevel page without edges searches an empty copy and gives 0.
    Picture p = WhiteBilevel(400, 3);
    p.SetBit(10, 1, false);
    EXPECT_EQ(dorvane::DetectSkewAngle(p, 100, 20, 0.1, false), 0.0);
    EXPECT_THROW(dorvane::DetectSkewAngle(p, 100, 20, 0.1, true), dorvane::PictureError);
    EXPECT_THROW(dorvane::DetectSkewAngle(dorvane::ToRgb24(p), 100, 20, 0.1, false), dorvane::PictureError);
    // The refusal of the span does not hide the detector's failure.
    EXPECT_THROW(dorvane::DetectSkewAngle(p, 100, 0, 0.1, true), dorvane::PictureError);
    EXPECT_EQ(dorvane::DetectSkewAngle(p, 100, 0, 0.1, false), 0.0);
}

// Without edges a bilevel page votes with its ink as it is: thick text lines leave a plateau of
// equally good angles about as wide as the line height over the line length, and the search
// takes its low end. Text pages without rules are therefore searched with edges here.
TEST(Prepare, FindsTheTiltOfSyntheticPages)
{
    struct Case {
        const char* what;
        pagetest::PageContent content;
        double angle;
        bool edges;
    } cases[] = {
        {"text, edges", {}, 2.3, true},
        {"text, edges, other side", {}, -4.7, true},
        {"table and text, no edges: the rules carry the vote", {.table = true}, 6.1, false},
        {"table and text, edges", {.table = true}, -1.4, true},
        {"picture, text, noise", {.picture = true, .noise = true}, -1.4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture page = pagetest::TiltBilevel(pagetest::DrawLevelPage(2480, 3508, c.content, 21), c.angle);
        EXPECT_NEAR(dorvane::DetectSkewAngle(page, page.width / 4, 20, 0.1, c.edges), c.angle, 0.15);
    }
}

}  // namespace
