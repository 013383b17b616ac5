// Edge map: the detector against a plain transcription of its rules, and its edge cases.
#include "deskew/edge_map.h"

#include "page_drawing.h"
#include "vector_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using dorvane::GreyRaster;
using dorvane::Picture;

// The detector written out the slow, obvious way: whole rasters, every step on its own, a
// recursion-free walk. The library's version rolls rasters, shares work among threads and skips
// non-candidates; both must give the same bits. The window is 7 and the smoothing 0.9; the
// levels and the walk follow p.
Picture ReferenceEdges(const GreyRaster& g, const dorvane::ShenCastanParams& p = {})
{
    const int W = g.width, H = g.height, Hp = H + 54, Wp = W + 54;
    auto at = [&](int r, int c) { return size_t(r) * size_t(Wp) + size_t(c); };
    std::vector<float> x(size_t(Hp) * Wp), y(x.size()), A(x.size()), B(x.size());
    for (int r = 0; r < Hp; ++r)
        for (int c = 0; c < Wp; ++c)
            x[at(r, c)] = float(g.Row(((r - 27) % H + H) % H)[((c - 27) % W + W) % W]);
    const double b = 0.9, b1 = (1 - b) / (1 + b), b2 = b * b1;
    for (int c = 0; c < Wp; ++c) {
        A[at(0, c)] = float(b1 * x[at(0, c)]);
        for (int r = 1; r < Hp; ++r) A[at(r, c)] = float(b1 * x[at(r, c)] + b * A[at(r - 1, c)]);
        B[at(Hp - 1, c)] = float(b2 * x[at(Hp - 1, c)]);
        for (int r = Hp - 2; r >= 0; --r) B[at(r, c)] = float(b2 * x[at(r, c)] + b * B[at(r + 1, c)]);
    }
    for (int c = 0; c < Wp; ++c) {
        y[at(Hp - 1, c)] = A[at(Hp - 1, c)];
        for (int r = 0; r < Hp - 1; ++r) y[at(r, c)] = float(double(A[at(r, c)]) + B[at(r + 1, c)]);
    }
    for (int r = 0; r < Hp; ++r) {
        A[at(r, 0)] = float(b1 * y[at(r, 0)]);
        for (int c = 1; c < Wp; ++c) A[at(r, c)] = float(b1 * y[at(r, c)] + b * A[at(r, c - 1)]);
        B[at(r, Wp - 1)] = float(b2 * y[at(r, Wp - 1)]);
        for (int c = Wp - 2; c >= 0; --c) B[at(r, c)] = float(b2 * y[at(r, c)] + b * B[at(r, c + 1)]);
    }
    for (int r = 0; r < Hp; ++r) {
        y[at(r, Wp - 1)] = A[at(r, Wp - 1)];
        for (int c = 0; c < Wp - 1; ++c) y[at(r, c)] = float(double(A[at(r, c)]) + B[at(r, c + 1)]);
    }
    const auto inZone = [&](int r, int c) { return r >= 25 && r <= Hp - 26 && c >= 25 && c <= Wp - 26; };
    std::vector<int> s(x.size(), 0);
    for (int r = 0; r < Hp; ++r)
        for (int c = 0; c < Wp; ++c) s[at(r, c)] = inZone(r, c) && y[at(r, c)] > x[at(r, c)] ? 1 : 0;
    std::vector<float> gm(x.size(), 0.0f);
    for (int r = 25; r <= Hp - 26; ++r)
        for (int c = 25; c <= Wp - 26; ++c) {
            bool cand = false;
            const int sc = s[at(r, c)];
            if (sc == 1 && s[at(r + 1, c)] == 0) cand = y[at(r + 1, c)] > y[at(r - 1, c)];
            else if (sc == 1 && s[at(r, c + 1)] == 0) cand = y[at(r, c + 1)] > y[at(r, c - 1)];
            else if (sc == 1 && s[at(r - 1, c)] == 0) cand = y[at(r + 1, c)] < y[at(r - 1, c)];
            else if (sc == 1 && s[at(r, c - 1)] == 0) cand = y[at(r, c + 1)] < y[at(r, c - 1)];
            if (!cand) continue;
            double on = 0, off = 0;
            int non = 0, noff = 0;
            for (int i = r - 3; i <= r + 3; ++i)
                for (int j = c - 3; j <= c + 3; ++j) {
                    if (s[at(i, j)]) on += y[at(i, j)], ++non;
                    else off += y[at(i, j)], ++noff;
                }
            gm[at(r, c)] = float((off == 0 ? 0.0 : off / noff) - (on == 0 ? 0.0 : on / non));
        }
    double mn = std::fabs(gm[at(20, 20)]), mx = mn;
    for (int r = 25; r <= Hp - 26; ++r)
        for (int c = 25; c <= Wp - 26; ++c) mn = std::min<double>(mn, gm[at(r, c)]), mx = std::max<double>(mx, gm[at(r, c)]);
    const double scale = 256.0 / (mx - mn + 1);
    std::vector<long long> hist(256, 0);
    for (int r = 25; r <= Hp - 26; ++r)
        for (int c = 25; c <= Wp - 26; ++c) ++hist[size_t(std::trunc((gm[at(r, c)] - mn) * scale))];
    const long long target = (long long)std::trunc(Hp * p.ratio * Wp);
    int k = 255;
    long long count = hist[255];
    while (count < target) {
        if (--k < 0) break;
        count += hist[size_t(k)];
    }
    if (k < 0) k = -1;
    const double high = k / scale + mn, low = p.hysteresis ? high / 2 : high;
    std::vector<int> lab(x.size(), 0);
    const int dr[8] = {0, 0, 1, 1, 1, -1, -1, -1}, dc[8] = {1, -1, 1, 0, -1, -1, 0, 1};
    const auto ok = [&](int r, int c) { return r >= 0 && r < Hp && c >= 0 && c < Wp && lab[at(r, c)] == 0 && gm[at(r, c)] != 0; };
    for (int r = 25; r <= Hp - 26; ++r)
        for (int c = 25; c <= Wp - 26; ++c) {
            if (!(gm[at(r, c)] > high) || !ok(r, c)) continue;
            int cr = r, cc = c;
            std::vector<size_t> path;
            for (;;) {
                lab[at(cr, cc)] = gm[at(cr, cc)] > low ? 1 : 255;
                path.push_back(at(cr, cc));
                int d = 0;
                while (d < 8 && !ok(cr + dr[d], cc + dc[d])) ++d;
                if (d == 8) break;
                cr += dr[d], cc += dc[d];
            }
            for (size_t depth = 1; p.thinning > 0 && depth + 1 < path.size(); ++depth)
                if (depth % size_t(p.thinning) != 0) lab[path[depth]] = 255;
        }
    Picture out = dorvane::MakeBilevel(W, H);
    for (int yy = 0; yy < H; ++yy)
        for (int xx = 0; xx < W; ++xx) {
            const bool white = yy == H - 1 || xx == 0 || lab[at(yy + 27, xx + 27)] != 1;
            out.SetBit(xx, yy, white);
        }
    return out;
}

GreyRaster RandomBlocks(int w, int h, uint64_t seed)
{
    GreyRaster g;
    g.width = w;
    g.height = h;
    g.cells.resize(size_t(w) * h);
    pagetest::Lcg rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.Row(y)[x] = uint8_t(((x / 7 + y / 5) % 3 == 0 ? 40 : 200) + rng.Range(-20, 20));
    return g;
}

bool SameBits(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.BitAt(x, y) != b.BitAt(x, y)) return false;
    return true;
}

int BlackCount(const Picture& p)
{
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) n += !p.BitAt(x, y);
    return n;
}

// The detector's vector loops (where the processor has them) and its plain ones, each against
// the transcription.
void CompareBothWays(const GreyRaster& g, const dorvane::ShenCastanParams& p = {})
{
    const Picture want = ReferenceEdges(g, p);
    pagetest::WithVectorsOnAndOff([&](bool) {
        const Picture e = dorvane::ShenCastanEdgesGrey(g, p);
        EXPECT_GT(BlackCount(e), 0);
        EXPECT_TRUE(SameBits(e, want));
    });
}

TEST(EdgeMap, MatchesThePlainTranscription)
{
    struct Case {
        const char* what;
        int w, h;
    } cases[] = {
        {"small square, repeats in the frame", 20, 20},
        {"ten rows high: the frame rows are rows (r - 27) mod 10", 90, 10},
        {"one column", 1, 40},
        {"wider than high", 230, 61},
        {"a few hundred pixels", 160, 210},
    };
    uint64_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GreyRaster g = RandomBlocks(c.w, c.h, seed++);
        if (c.w > 1) {
            CompareBothWays(g);
        } else {
            EXPECT_TRUE(SameBits(dorvane::ShenCastanEdgesGrey(g), ReferenceEdges(g)));  // all column 0: white
        }
    }
}

// The levels and the walk on their own paths: where some nonzero cells lie below the high level
// (a small ratio), only the walks from the seeds reach them; thinning needs the walks' paths;
// without hysteresis the low level is the high one.
TEST(EdgeMap, LevelsAndWalksMatchThePlainTranscription)
{
    struct Case {
        const char* what;
        double ratio;
        int32_t thinning;
        bool hysteresis;
    } cases[] = {
        {"the high level from the histogram", 0.01, 0, true},
        {"the high level from the histogram, no hysteresis", 0.01, 0, false},
        {"every cell a seed, no hysteresis", 0.99, 0, false},
        {"every cell a seed, thinning by 2", 0.99, 2, true},
        {"the high level from the histogram, thinning by 3", 0.01, 3, true},
    };
    const GreyRaster g = RandomBlocks(160, 210, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dorvane::ShenCastanParams p;
        p.ratio = c.ratio, p.thinning = c.thinning, p.hysteresis = c.hysteresis;
        CompareBothWays(g, p);
        dorvane::ShenCastanLevels lv;
        dorvane::ShenCastanEdgesGrey(g, p, &lv);
        EXPECT_EQ(lv.high > 0.0, c.ratio < 0.5);  // a small ratio leaves seeds only near the top
    }
}

// A black field 860 wide with a light strip down its right edge (columns 820 on), light rows
// 0 .. lightRows - 1 across the whole width, and a light stroke two columns wide at column
// strokeX over rows y0 .. y1 - 1.
GreyRaster DarkField(int h, int lightRows, int strokeX, int y0, int y1)
{
    GreyRaster g;
    g.width = 860;
    g.height = h;
    g.cells.assign(size_t(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (y < lightRows || x >= 820) g.Row(y)[x] = 250;
    for (int y = y0; y < y1; ++y) g.Row(y)[strokeX] = g.Row(y)[strokeX + 1] = 255;
    return g;
}

// A wide black field: far inside it the smoothed values shrink to a few units in the last place of
// tiny floats, where sums of window cells depend on their order; those rows keep the plain order.
// Light strokes in the field and at its edge give candidates there.
TEST(EdgeMap, DarkFieldsKeepTheOrderOfTheirSums)
{
    CompareBothWays(DarkField(40, 0, 410, 10, 30));
}

// Rows near a light band have exact window sums, rows far inside the dark field do not: going down
// the page the rows change from one kind to the other and back (about rows 181 and 283 of the
// padded raster here), and the column sums that roll from row to row must start afresh after the
// dark rows. A light stroke runs through both changes; the light strip gives candidates in every row.
TEST(EdgeMap, ColumnSumsStartAfreshAfterDarkRows)
{
    CompareBothWays(DarkField(400, 10, 430, 150, 300));
}

TEST(EdgeMap, ColourInputUsesTheIntegerGreyWeights)
{
    Picture p = dorvane::MakeRgb24(3, 1);
    const uint8_t px[3][3] = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}};  // B, G, R
    for (int x = 0; x < 3; ++x) std::copy(px[x], px[x] + 3, p.Row(0) + 3 * x);
    const GreyRaster g = dorvane::ToGreyWork(p);
    EXPECT_EQ(g.Row(0)[0], 8 * 255 / 100);   // blue
    EXPECT_EQ(g.Row(0)[1], 71 * 255 / 100);  // green
    EXPECT_EQ(g.Row(0)[2], (21 * 30 + 71 * 20 + 8 * 10) / 100);
}

TEST(EdgeMap, UniformPictureHasNoEdges)
{
    Picture p = dorvane::MakeRgb24(64, 48);
    dorvane::FillPicture(p, 90, 120, 200);
    const Picture e = dorvane::ShenCastanEdges(p);
    ASSERT_TRUE(e.IsBilevel());
    EXPECT_EQ(BlackCount(e), 0);
}

TEST(EdgeMap, FirstColumnAndLastRowAreAlwaysWhite)
{
    // Vertical stripes everywhere, so edges run through column 0 and the last row if allowed.
    GreyRaster g;
    g.width = 40;
    g.height = 30;
    g.cells.resize(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) g.Row(y)[x] = ((x + 1) / 2 % 2) ? 0 : 255;
    const Picture e = dorvane::ShenCastanEdgesGrey(g);
    EXPECT_GT(BlackCount(e), 100);
    for (int y = 0; y < 30; ++y) EXPECT_TRUE(e.BitAt(0, y)) << "row " << y;
    for (int x = 0; x < 40; ++x) EXPECT_TRUE(e.BitAt(x, 29)) << "column " << x;
}

TEST(EdgeMap, PageLongRuleIsFollowedWithoutRecursion)
{
    // A rule across a wide picture gives walks thousands of cells long.
    Picture p = dorvane::MakeRgb24(6000, 40);
    dorvane::FillPicture(p, 255, 255, 255);
    for (int y = 18; y < 22; ++y)
        for (int x = 100; x < 5900; ++x) std::fill(p.Row(y) + 3 * x, p.Row(y) + 3 * x + 3, uint8_t(0));
    const Picture e = dorvane::ShenCastanEdges(p);
    EXPECT_GT(BlackCount(e), 2 * 5000);
}

TEST(EdgeMap, EmptyPictureRaises)
{
    EXPECT_THROW(dorvane::ShenCastanEdges(dorvane::MakeRgb24(0, 5)), dorvane::PictureError);
    EXPECT_THROW(dorvane::ShenCastanEdges(dorvane::MakeRgb24(5, 0)), dorvane::PictureError);
}

TEST(EdgeMap, SmallPicturesSeedEveryNonzeroCandidate)
{
    // The level walk never reaches its target below some ten thousand pixels a side: the high
    // level ends just below the smallest gradient.
    const GreyRaster g = RandomBlocks(120, 90, 7);
    dorvane::ShenCastanLevels lv;
    dorvane::ShenCastanEdgesGrey(g, {}, &lv);
    EXPECT_LE(lv.high, 0.0);
    EXPECT_DOUBLE_EQ(lv.low, lv.high / 2);
}

}  // namespace
